#!/usr/bin/env python3
# A count list of ROWS lines for the import benchmarks, shaped as
# import_bench's: distinct sort numbers in random order, random mixed-case
# part numbers and SKUs, a few vendors and bins.
#   count_lines_csv.py ROWS FILE.csv
import random
import sys

rows = int(sys.argv[1])
rng = random.Random(20261225 + rows)
letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
vendors = ["ACME", "Globex", "INITECH", "umbrella", "Stark", "WAYNE", "hooli", "NorthWnd"]
bins = ["A1", "b2", "C", "DSP", ""]
sorts = [1 + i * 7 for i in range(rows)]
rng.shuffle(sorts)
r = rng.randrange


def word(n):
    return "".join(rng.choices(letters, k=n))


with open(sys.argv[2], "w", newline="") as out:
    w = out.write
    w("PID:SORTNUMBER,PID:OLDONHAND,PID:NEWONHAND,PID:OLDDATE,PID:NEWDATE,PID:PARTNUMBER,PID:SKU,"
      "PID:DESCRIPTION,PID:COST,PID:VENDOR,PID:DEPARTMENT,PID:USERDEF,PID:PRICE,PID:SCANNED\r\n")
    for s in sorts:
        w(f"{s},{r(4000)}.{r(100):02d},0.00,2026-11-30,,{word(12)},{word(10)},Item {s} boxed,"
          f"{r(10000)}.{r(1000):03d},{vendors[r(8)]},{1 + r(300)},{bins[r(5)]},{r(10000)}.{r(100):02d},\r\n")

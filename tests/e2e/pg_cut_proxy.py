#!/usr/bin/python3
"""A PostgreSQL proxy on a Unix socket that cuts the first connection on
which a client sends COMMIT, either before passing it on ("before": the
server never sees it) or after the server has carried it out ("after": the
answer is lost; "gone": the same, and for 12 s after it every connection
is closed as soon as it is made, so the client cannot ask how the
transaction ended).  Every other connection, and everything else, passes
untouched.  "bytes:N" instead cuts the first connection over which the
server has sent N bytes, in the middle of an answer, and closes every
connection made after it at once.  "switch:PATH" cuts nothing until the
file PATH exists: then every connection is cut, and every new one closed at
once, until PATH is removed (a server out of reach for as long as the test
wants).

  pg_cut_proxy.py SERVER_SOCKET_DIR PROXY_SOCKET_DIR before|after|gone|bytes:N|switch:PATH

The proxy listens at PROXY_SOCKET_DIR/.s.PGSQL.5432 and prints "ready" once
it does; it runs until killed.
"""
import os
import socket
import struct
import sys
import threading
import time

server_dir, proxy_dir, when = sys.argv[1], sys.argv[2], sys.argv[3]
cut_done = threading.Event()
cut_lock = threading.Lock()
cut_at = [None]  # when the cut was made (time.monotonic())
limit = int(when.split(":")[1]) if when.startswith("bytes:") else None
switch = when.split(":", 1)[1] if when.startswith("switch:") else None
at_commit = when in ("before", "after", "gone")
live = set()  # the sockets of every connection passed on


def refusing():
    """Whether a new connection is closed at once."""
    if switch is not None:
        return os.path.exists(switch)
    if cut_at[0] is None:
        return False
    return limit is not None or (when == "gone" and time.monotonic() - cut_at[0] < 12)


def pump(src, dst, muted):
    sent = 0
    try:
        while True:
            data = src.recv(65536)
            if not data:
                break
            if limit is not None and sent + len(data) >= limit:
                with cut_lock:
                    cut = not cut_done.is_set()
                    cut_done.set()
                if cut:
                    dst.sendall(data[: max(0, limit - sent)])
                    cut_at[0] = time.monotonic()
                    break
            sent += len(data)
            if not muted.is_set():
                dst.sendall(data)
    except OSError:
        pass
    for s in (src, dst):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def recv_exact(sock, n):
    buf = b""
    while len(buf) < n:
        chunk = sock.recv(n - len(buf))
        if not chunk:
            raise EOFError
        buf += chunk
    return buf


def client_to_server(client, server, muted):
    try:
        # The startup message has no type byte.
        head = recv_exact(client, 4)
        (length,) = struct.unpack("!I", head)
        server.sendall(head + recv_exact(client, length - 4))
        while True:
            kind = recv_exact(client, 1)
            head = recv_exact(client, 4)
            (length,) = struct.unpack("!I", head)
            body = recv_exact(client, length - 4)
            if at_commit and kind == b"Q" and body == b"COMMIT\x00":
                with cut_lock:
                    cut = not cut_done.is_set()
                    cut_done.set()
                if cut:
                    if when in ("after", "gone"):
                        muted.set()  # the server's answer goes nowhere
                        server.sendall(kind + head + body)
                        time.sleep(0.5)  # while the server commits
                    cut_at[0] = time.monotonic()
                    for s in (client, server):
                        s.shutdown(socket.SHUT_RDWR)
                    return
            server.sendall(kind + head + body)
    except (EOFError, OSError):
        pass
    for s in (client, server):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def serve(client):
    if refusing():
        client.close()
        return
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.connect(os.path.join(server_dir, ".s.PGSQL.5432"))
    live.update((client, server))
    muted = threading.Event()
    threading.Thread(target=pump, args=(server, client, muted), daemon=True).start()
    client_to_server(client, server, muted)


path = os.path.join(proxy_dir, ".s.PGSQL.5432")
if os.path.exists(path):
    os.unlink(path)
listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
listener.bind(path)
listener.listen(16)


def watch_switch():
    while True:
        if os.path.exists(switch):
            for s in list(live):
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
            live.clear()
        time.sleep(0.05)


if switch is not None:
    threading.Thread(target=watch_switch, daemon=True).start()
print("ready", flush=True)
while True:
    conn, _ = listener.accept()
    threading.Thread(target=serve, args=(conn,), daemon=True).start()

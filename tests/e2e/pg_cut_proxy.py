#!/usr/bin/python3
"""A PostgreSQL proxy on a Unix socket that cuts the first connection on
which a client sends COMMIT, either before passing it on ("before": the
server never sees it) or after the server has carried it out ("after": the
answer is lost).  Every other connection, and everything else, passes
untouched.

  pg_cut_proxy.py SERVER_SOCKET_DIR PROXY_SOCKET_DIR before|after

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


def pump(src, dst, muted):
    try:
        while True:
            data = src.recv(65536)
            if not data:
                break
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
            if kind == b"Q" and body == b"COMMIT\x00":
                with cut_lock:
                    cut = not cut_done.is_set()
                    cut_done.set()
                if cut:
                    if when == "after":
                        muted.set()  # the server's answer goes nowhere
                        server.sendall(kind + head + body)
                        time.sleep(0.5)  # while the server commits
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
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.connect(os.path.join(server_dir, ".s.PGSQL.5432"))
    muted = threading.Event()
    threading.Thread(target=pump, args=(server, client, muted), daemon=True).start()
    client_to_server(client, server, muted)


path = os.path.join(proxy_dir, ".s.PGSQL.5432")
if os.path.exists(path):
    os.unlink(path)
listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
listener.bind(path)
listener.listen(16)
print("ready", flush=True)
while True:
    conn, _ = listener.accept()
    threading.Thread(target=serve, args=(conn,), daemon=True).start()

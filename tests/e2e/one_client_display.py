#!/usr/bin/env python3
'''An X display that lets one client in and refuses every later one, in front of a real one.

    one_client_display.py REAL_DISPLAY_NUMBER PROXY_DISPLAY_NUMBER

The first connection to the proxy's socket is carried through to the real display's; each
later one is closed as soon as it arrives, as a display that has gone or is full would do.
Prints "ready" once it listens; ends when its standard input closes.
'''
import os
import select
import socket
import sys
import threading

real, proxy = sys.argv[1], sys.argv[2]
path = f'/tmp/.X11-unix/X{proxy}'
if os.path.exists(path):
    os.unlink(path)
listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
listener.bind(path)
listener.listen(8)


def carry(client):
    upstream = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    upstream.connect(f'/tmp/.X11-unix/X{real}')
    ends = {client: upstream, upstream: client}
    while True:
        ready, _, _ = select.select(list(ends), [], [])
        for sock in ready:
            data = sock.recv(65536)
            if not data:
                client.close()
                upstream.close()
                return
            ends[sock].sendall(data)


def serve():
    first = True
    while True:
        client, _ = listener.accept()
        if first:
            first = False
            threading.Thread(target=carry, args=(client,), daemon=True).start()
        else:
            client.close()


threading.Thread(target=serve, daemon=True).start()
print('ready', flush=True)
sys.stdin.read()
os.unlink(path)

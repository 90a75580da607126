#!/usr/bin/env python3
"""Time-server peers that answer the way a real server does not, on 127.0.0.1 only.

  sntp_peer.py serve PORTFILE   one UDP socket per behaviour; writes "name port" lines to
                                PORTFILE once all are bound, then serves until killed.
  sntp_peer.py probe PORT       exits 0 once a server on 127.0.0.1:PORT gives a stratum 1-15
                                answer (within 10 s), else 1.
"""
import os
import select
import socket
import struct
import sys
import time

NTP_FROM_UNIX = 2208988800
AHEAD = 1000  # seconds the "ahead" server's clock runs before this machine's


def ntp_bytes(unix_time):
    seconds = int(unix_time)
    fraction = int((unix_time - seconds) * 2**32) & 0xFFFFFFFF
    return struct.pack("!II", (seconds + NTP_FROM_UNIX) & 0xFFFFFFFF, fraction)


def answer(request, offset=0.0, mode=4, stratum=2, origin=None):
    now = ntp_bytes(time.time() + offset)
    origin = request[40:48] if origin is None else origin
    return (bytes([(4 << 3) | mode, stratum, 6, 0xEC]) + b"\0" * 8 + b"TEST" + now + origin + now + now)


def wrong_origin(request):
    flipped = bytes([request[47] ^ 1])
    return answer(request, origin=request[40:47] + flipped)


# name -> function(request) giving the reply bytes (None: stay silent)
BEHAVIOURS = {
    "silent": lambda r: None,
    "origin": wrong_origin,
    "short": lambda r: answer(r)[:47],
    "stratum0": lambda r: answer(r, stratum=0),
    "stratum16": lambda r: answer(r, stratum=16),
    "mode3": lambda r: answer(r, mode=3),
    "ahead": lambda r: answer(r, offset=AHEAD),
}


def serve(portfile):
    sockets = {}
    for name in BEHAVIOURS:
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind(("127.0.0.1", 0))
        sockets[s] = name
    # Replies for "ahead" are preceded by one from another port, with a far-off time, that the
    # client must not take.
    stranger = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    stranger.bind(("127.0.0.1", 0))
    tmp = portfile + ".tmp"
    with open(tmp, "w") as f:
        for s, name in sockets.items():
            f.write("%s %d\n" % (name, s.getsockname()[1]))
    os.rename(tmp, portfile)
    while True:
        ready, _, _ = select.select(list(sockets), [], [])
        for s in ready:
            request, peer = s.recvfrom(2048)
            name = sockets[s]
            if len(request) < 48:
                continue
            if name == "ahead":
                stranger.sendto(answer(request, offset=-50000), peer)
                time.sleep(0.05)
            reply = BEHAVIOURS[name](request)
            if reply is not None:
                s.sendto(reply, peer)


def probe(port):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.settimeout(0.2)
    end = time.time() + 10
    request = b"\x23" + b"\0" * 39 + ntp_bytes(time.time())
    while time.time() < end:
        s.sendto(request, ("127.0.0.1", port))
        try:
            reply = s.recv(512)
            if len(reply) >= 48 and 1 <= reply[1] <= 15:
                return 0
        except OSError:
            time.sleep(0.1)
    return 1


if __name__ == "__main__":
    if sys.argv[1] == "serve":
        serve(sys.argv[2])
    else:
        sys.exit(probe(int(sys.argv[2])))

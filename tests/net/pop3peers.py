"""Loopback POP3 peers that misbehave, one kind a process, for the mail check's tests.

    pop3peers.py <kind> <port file>

The peer listens on a free port of 127.0.0.1 and writes the port to the file (through a temporary
name, so the file is whole once it is there). Kinds:
  silent  accepts and holds every connection, sends nothing;
  chatty  a mailbox of three messages, 300 bytes; after "+OK bye" a line every 5 ms until the
          client closes (or 25 seconds have passed);
  drip    a greeting without its line end, then a byte every 50 ms for two minutes;
  slow    every answer, the greeting too, 1.5 s late.
  slowquit a mailbox of four messages, 400 bytes, every answer at once but the one to QUIT:
          its first bytes at once, the rest of the line 5 s later.
"""
import os
import socket
import sys
import threading
import time


held = []


def silent(c):
    held.append(c)


def chatty(c):
    try:
        c.sendall(b"+OK chatty ready <1.2@chatty>\r\n")
        for line in c.makefile("rb"):
            word = line.split(b" ")[0].strip().upper()
            if word == b"STAT":
                c.sendall(b"+OK 3 300\r\n")
            elif word == b"QUIT":
                c.sendall(b"+OK bye\r\n")
                end = time.time() + 25
                while time.time() < end:
                    c.sendall(b"+OK still here\r\n")
                    time.sleep(0.005)
                break
            else:
                c.sendall(b"+OK\r\n")
    except OSError:
        pass
    c.close()


def drip(c):
    try:
        c.sendall(b"+OK drip ready")
        end = time.time() + 120
        while time.time() < end:
            time.sleep(0.05)
            c.sendall(b".")
    except OSError:
        pass
    c.close()


def slow(c):
    try:
        time.sleep(1.5)
        c.sendall(b"+OK slow ready\r\n")
        for line in c.makefile("rb"):
            word = line.split(b" ")[0].strip().upper()
            time.sleep(1.5)
            c.sendall(b"+OK 1 10\r\n" if word == b"STAT" else b"+OK\r\n")
            if word == b"QUIT":
                break
    except OSError:
        pass
    c.close()


def slowquit(c):
    try:
        c.sendall(b"+OK slowquit ready <1.2@slowquit>\r\n")
        for line in c.makefile("rb"):
            word = line.split(b" ")[0].strip().upper()
            if word == b"QUIT":
                c.sendall(b"+OK")
                time.sleep(5)
                c.sendall(b" bye\r\n")
                break
            c.sendall(b"+OK 4 400\r\n" if word == b"STAT" else b"+OK\r\n")
    except OSError:
        pass
    c.close()


def main():
    kinds = {"silent": silent, "chatty": chatty, "drip": drip, "slow": slow, "slowquit": slowquit}
    talk = kinds[sys.argv[1]]
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(8)
    with open(sys.argv[2] + ".tmp", "w") as f:
        f.write(str(s.getsockname()[1]))
    os.rename(sys.argv[2] + ".tmp", sys.argv[2])
    while True:
        c, _ = s.accept()
        threading.Thread(target=talk, args=(c,), daemon=True).start()


main()

#!/usr/bin/python3
"""An independent ISO 15765-2 peer for the channel's tests: scapy's soft socket, with block size 0 and
STmin 0, on CAN frames that travel over a local socket.

Usage: isotp_peer.py SOCKET TX_ID RX_ID, where SOCKET is the name of a sequenced-packet socket in the
abstract namespace. Each message received is answered with its bytes XOR 0x5A; the message b"end", or the
end of the socket, ends the peer. A packet is a frame: identifier (u32, big-endian), byte count, 8 bytes."""

import os
import select
import socket
import struct
import sys
import threading

from scapy.config import conf

conf.contribs["ISOTP"] = {"use-can-isotp-kernel-module": False}

from scapy.contrib.isotp import ISOTPSoftSocket  # noqa: E402
from scapy.layers.can import CAN  # noqa: E402
from scapy.supersocket import SuperSocket  # noqa: E402

FRAME = struct.Struct(">IB8s")


class LocalCanSocket(SuperSocket):
    """CAN frames to and from the test, one packet each: none is lost, and a full socket makes the
    sender wait."""

    def __init__(self, name):
        self.ins = self.outs = socket.socket(socket.AF_UNIX, socket.SOCK_SEQPACKET)
        self.ins.connect("\0" + name)

    def send(self, x):
        data = bytes(x.data)
        return self.outs.send(FRAME.pack(x.identifier, len(data), data.ljust(8, b"\0")))

    def recv(self, x=None):
        packet = self.ins.recv(64)
        if not packet:
            os._exit(4)  # the test has gone
        identifier, count, data = FRAME.unpack(packet)
        return CAN(identifier=identifier, flags="extended", length=count, data=data[:count])

    @staticmethod
    def select(sockets, remain=None):
        return select.select(sockets, [], [], remain)[0]


def main():
    name = sys.argv[1]
    tx_id, rx_id = (int(argument, 0) for argument in sys.argv[2:4])
    # A test that dies must not leave the peer behind.
    threading.Timer(300, lambda: os._exit(3)).start()
    with ISOTPSoftSocket(LocalCanSocket(name), tx_id=tx_id, rx_id=rx_id, bs=0, stmin=0) as peer:
        while True:
            message = peer.recv()
            if message is None:
                continue
            data = bytes(message)
            if data == b"end":
                break
            peer.send(bytes(byte ^ 0x5A for byte in data))
    os._exit(0)


if __name__ == "__main__":
    main()

"""Prints frames built by scapy, one a line: name, offsets of the network layer, the transport layer and
the payload, and the bytes in hexadecimal. Nothing is sent."""
from scapy.layers.inet import ICMP, IP, TCP, UDP, IPOption_NOP
from scapy.layers.inet6 import ICMPv6EchoRequest, IPv6, IPv6ExtHdrHopByHop
from scapy.layers.l2 import Dot1AD, Dot1Q, Ether

DATA = b"an odd payload!"
ETHER = Ether(src="0a:0b:0c:0d:0e:0f", dst="01:02:03:04:05:06")
V4 = IP(src="10.0.0.1", dst="10.0.0.2", options=[IPOption_NOP()] * 4)
V6 = IPv6(src="fe80::1", dst="fe80::2")
SEGMENT = TCP(options=[("MSS", 1460)])
DATAGRAM = UDP(sport=9001, dport=9002)

# Name, network layer, transport layer, the bytes of it that count as its header.
PACKETS = [
    ("icmp", V4, ICMP(), 4),
    ("tcp", V4, SEGMENT, 24),
    ("udp", V4, DATAGRAM, 8),
    ("icmpv6", V6, ICMPv6EchoRequest(), 0),
    ("tcpv6", V6, SEGMENT, 24),
    ("udpv6", V6, DATAGRAM, 8),
    ("hopbyhop", V6 / IPv6ExtHdrHopByHop(), DATAGRAM, 8),
]

for link in ETHER, ETHER / Dot1Q(vlan=10), ETHER / Dot1AD(vlan=100) / Dot1Q(vlan=10):
    for name, network, transport, header in PACKETS:
        start = len(link / network)
        print(name, len(link), start, start + header, bytes(link / network / transport / DATA).hex())

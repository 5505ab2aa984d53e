"""Announces one device by multicast DNS until its input ends: mdns_responder.py SERIAL ADDRESS PORT."""
import sys

from zeroconf import ServiceInfo, Zeroconf

SERVICE = "_dravik._tcp.local."

serial, address, port = sys.argv[1:]
responder = Zeroconf(interfaces=[address])
responder.register_service(
    ServiceInfo(SERVICE, f"{serial}.{SERVICE}", port=int(port), parsed_addresses=[address],
                server=f"{serial}.local."))
print("ready", flush=True)
sys.stdin.read()

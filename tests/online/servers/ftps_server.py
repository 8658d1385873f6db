#!/usr/bin/python3
"""FTP server for the tests: TLS required on the control and data
connections, one user, files under a root folder. Prints its port."""
import argparse
import logging
import os

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer

from lifetime import exit_with_parent


class DataHandler(TLS_DTPHandler):
    # The client starts the TLS handshake of a data connection before it
    # sends STOR; the plain handler is not readable until then and would
    # drop the connection in the middle of the handshake.
    def readable(self):
        if self._ssl_accepting or self._ssl_want_read:
            return True
        return super().readable()


class ControlHandler(TLS_FTPHandler):
    # With a trigger file, the next command that comes finds the connection
    # closed, as on a server that timed it out at that moment.
    drop_when = None

    def pre_process_command(self, line, cmd, arg):
        if self.drop_when and os.path.exists(self.drop_when):
            os.remove(self.drop_when)
            self.log("Dropped the connection at " + cmd)
            self.close()
            return
        super().pre_process_command(line, cmd, arg)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--user", required=True)
    ap.add_argument("--password", required=True)
    ap.add_argument("--cert", required=True)
    ap.add_argument("--key", required=True)
    # Folders below the root that may be listed but not entered.
    ap.add_argument("--locked", action="append", default=[])
    # Seconds a control connection may stay idle before the server drops it.
    ap.add_argument("--idle-timeout", type=float, default=60)
    ap.add_argument("--drop-when")
    args = ap.parse_args()
    exit_with_parent()
    logging.basicConfig(level=logging.INFO)

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    for folder in args.locked:
        path = os.path.join(args.root, folder)
        os.makedirs(path, exist_ok=True)
        authorizer.override_perm(args.user, path, "l", recursive=True)

    handler = ControlHandler
    handler.drop_when = args.drop_when
    handler.authorizer = authorizer
    handler.certfile = args.cert
    handler.keyfile = args.key
    handler.tls_control_required = True
    handler.tls_data_required = True
    handler.dtp_handler = DataHandler
    handler.timeout = args.idle_timeout
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.address[1], flush=True)
    server.serve_forever(timeout=1)


if __name__ == "__main__":
    main()

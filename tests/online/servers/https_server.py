#!/usr/bin/python3
"""HTTPS server for the tests. Answers come from a JSON file read at every
request: the key is "GET <path>" or, for a POST, its SOAPAction; the value
is an answer {"status", "type", "body"} or a list of them, each with an
optional "if" text that the request body must hold (the first that fits
wins). Every request is written as a file into a folder. Prints its port."""
import argparse
import http.server
import json
import os
import ssl

from lifetime import exit_with_parent


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--answers", required=True)
    ap.add_argument("--folder", required=True)
    ap.add_argument("--cert", required=True)
    ap.add_argument("--key", required=True)
    args = ap.parse_args()
    exit_with_parent()
    count = [0]

    class Handler(http.server.BaseHTTPRequestHandler):
        def record(self, body):
            count[0] += 1
            name = os.path.join(args.folder, "req%03d.txt" % count[0])
            head = "%s %s\nSOAPAction: %s\nContent-Type: %s\n\n" % (
                self.command, self.path, self.headers.get("SOAPAction", ""),
                self.headers.get("Content-Type", ""))
            with open(name + ".tmp", "wb") as f:
                f.write(head.encode() + body)
            os.rename(name + ".tmp", name)

        def answer(self, key, body):
            with open(args.answers, encoding="utf-8") as f:
                answers = json.load(f)
            found = answers.get(key, {"status": 404, "body": ""})
            if isinstance(found, list):
                found = next((a for a in found if a.get("if", "").encode() in body),
                             {"status": 404, "body": ""})
            data = found.get("body", "").encode("utf-8")
            self.send_response(found.get("status", 200))
            self.send_header("Content-Type", found.get("type", "text/plain; charset=utf-8"))
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def do_GET(self):
            self.record(b"")
            self.answer("GET " + self.path, b"")

        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            self.record(body)
            self.answer(self.headers.get("SOAPAction", "").strip('"'), body)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()

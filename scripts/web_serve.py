"""Serves the browser build on 127.0.0.1: the page from build/web and the
game's downloads (replays, the house video) from content/ under /content/.
Every answer carries the cross-origin isolation headers (COOP and COEP) that
the game's threads need.

    python3 scripts/web_serve.py [--port 8080] [--root build/web] [--content content]
"""

import argparse
import functools
import http.server
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
        ".mp4": "video/mp4",
    }

    def __init__(self, *args, page, content, **kwargs):
        self.page = page
        self.content = content
        super().__init__(*args, directory=page, **kwargs)

    def translate_path(self, path):
        # /content/... from the content folder, the rest from the page's folder; the base
        # class keeps every path inside the folder it is given.
        clean = path.split("?", 1)[0].split("#", 1)[0]
        if clean == "/content" or clean.startswith("/content/"):
            self.directory = self.content
            path = path[len("/content"):] or "/"
        else:
            self.directory = self.page
        return super().translate_path(path)

    def list_directory(self, path):
        self.send_error(404, "Not found")
        return None

    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cross-Origin-Resource-Policy", "same-origin")
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, fmt, *args):
        if os.environ.get("PC_WEB_LOG"):
            super().log_message(fmt, *args)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--root", default=os.path.join(root, "build", "web"))
    parser.add_argument("--content", default=os.path.join(root, "content"))
    args = parser.parse_args()
    handler = functools.partial(Handler, page=os.path.abspath(args.root), content=os.path.abspath(args.content))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    print(f"The game is at http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env bash
# ctest fixture for the https test: start | stop a TLS content server (scripts/content_server.py) in
# <build>/https, serving a small file with the test server certificate, and two redirections to it: one
# staying on https (/to-https), one to a plain http address (/to-http) and one to https on another host
# (/to-elsewhere); "start" returns once it listens.
set -euo pipefail
action="$1"; build="$2"; source_dir="$3"
dir="$build/https"
case "$action" in
  start)
    mkdir -p "$dir/root"
    printf 'secure content\n' > "$dir/root/secure.txt"
    rm -f "$dir/port"
    nohup python3 "$source_dir/scripts/content_server.py" --root "$dir/root" --port-file "$dir/port" \
      --tls-cert "$build/signing/server.crt" --tls-key "$build/signing/server.key" \
      --redirect /to-https=/secure.txt --redirect /to-http=http://127.0.0.1:9/secure.txt \
      --redirect /to-elsewhere=https://localhost:9/secure.txt \
      >"$dir/server.log" 2>&1 </dev/null &
    echo $! > "$dir/pid"
    for _ in $(seq 100); do [ -f "$dir/port" ] && exit 0; sleep 0.1; done
    echo "the https server did not start"; cat "$dir/server.log"; exit 1 ;;
  stop)
    [ -f "$dir/pid" ] && kill -TERM "$(cat "$dir/pid")" 2>/dev/null || true
    rm -f "$dir/pid" ;;
esac

#!/usr/bin/env bash
# Makes the test archives with the real zip tool: make_archives.sh OUTPUT_DIR
# tree/ holds the files as they should come out again; *.list are the central-directory orders by unzip.
set -euo pipefail
out="$1"
rm -rf "$out" && mkdir -p "$out/tree"
cd "$out/tree"
python3 - <<'PY'
import os, random
r = random.Random(42)
os.makedirs("bin", exist_ok=True)
os.makedirs("docs/empty-folder", exist_ok=True)
os.makedirs("日本語", exist_ok=True)
open("bin/a.dll", "wb").write(bytes(r.getrandbits(8) for _ in range(200_000)))
open("docs/readme.txt", "w").write("".join(f"line {i}: the quick brown fox\n" for i in range(40_000)))
open("docs/empty.txt", "wb").close()
open("ünïcødé.txt", "w", encoding="utf-8").write("Grüße\n")
open("日本語/ファイル.txt", "w", encoding="utf-8").write("こんにちは\n")
open("Ελληνικά.txt", "w", encoding="utf-8").write("καλημέρα\n")
open("top.txt", "w").write("top\n")
PY
export LC_ALL=C.UTF-8
zip -qr -X ../deflated.zip .
zip -qr -X -0 ../stored.zip .
zip -q -X -fz ../zip64.zip top.txt
printf 'an archive comment PK\005\006 with a signature in it\n' | zip -q -X -z ../comment.zip top.txt
# "bin/" with its file, and the file alone (no folder member: -D).
zip -q -X ../folders.zip bin/ bin/a.dll
zip -q -X -D ../nofolders.zip bin/a.dll
mkdir -p "$out/many" && cd "$out/many"
for i in $(seq 1 1500); do printf 'member %d\n' "$i" > "m$((i * 7919 % 1500)).txt"; done
zip -q -X ../many.zip $(ls -U)
cd "$out"
for a in deflated stored many; do unzip -Z1 "$a.zip" > "$a.list"; done

#!/usr/bin/env bash
# Downloads the 23 MB package from a loopback HTTP server with zorvik-fetch and with curl,
# in alternating rounds (15 by default) in the same run, and compares the median and the
# slowest times and zorvik-fetch's peak memory. Medians, because a mean hides a bimodal
# side; the slowest rounds, because a second mode shows there first. Each round writes a
# new file on both sides, as the module writes the body to a new temporary file (the
# previous round's copies are deleted outside the timing).
#
# Python's http.server is the server the ratios are taken against; when nginx is
# installed, the same rounds run against it too, so that a habit of one server is not
# taken for ours. The last two lines are "download-max/curl-max <ratio>" of the slowest
# rounds and "download/curl <ratio>" of the medians, both with Python's server.
#
#   bench/download.sh [RUNS]
#
# FETCH names a built zorvik-fetch; without it the script builds one (Release) in BUILD.
set -euo pipefail

HERE="$(cd "$(dirname "$0")" && pwd)"
ROOT="$(dirname "$HERE")"
RUNS="${1:-15}"
PACKAGE="${PACKAGE:-$ROOT/../shared/fixtures/packages/huge.zip}"
BUILD="${BUILD:-$ROOT/build-http/release}"
FETCH="${FETCH:-}"

if [ -z "$FETCH" ]; then
  cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DZORVIK_BENCH=ON -DZORVIK_TESTS=OFF >/dev/null
  cmake --build "$BUILD" --target zorvik-fetch -j2 >/dev/null
  FETCH="$BUILD/bin/zorvik-fetch"
fi

WORK="$(mktemp -d)"
SERVER_PIDS=()
cleanup() {
  for pid in "${SERVER_PIDS[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT

mkdir "$WORK/www"
cp "$PACKAGE" "$WORK/www/huge.zip"
SIZE=$(stat -c %s "$WORK/www/huge.zip")

now_ns() { date +%s%N; }
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
maximum() { printf '%s\n' "$@" | sort -n | tail -1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

# rounds LABEL URL: alternating rounds against one server; sets MED_Z, MED_C, MAX_Z, MAX_C.
rounds() {
  local label="$1" url="$2" z c kb t0 t1 t2 peak_kb=0
  local zorvik_ms=() curl_ms=()
  # One warm-up round each, not counted: the first start of each program pays for loading.
  "$FETCH" "$url" "$WORK/z.zip" >/dev/null
  curl -s -o "$WORK/c.zip" "$url"
  for i in $(seq 1 "$RUNS"); do
    rm -f "$WORK/z.zip" "$WORK/c.zip"
    t0=$(now_ns)
    /usr/bin/time -f "%M" -o "$WORK/mem" "$FETCH" "$url" "$WORK/z.zip" >/dev/null
    t1=$(now_ns)
    /usr/bin/time -f "%M" -o "$WORK/cmem" curl -s -o "$WORK/c.zip" "$url"
    t2=$(now_ns)
    cmp -s "$WORK/z.zip" "$WORK/www/huge.zip" || { echo "download: zorvik-fetch copy differs" >&2; exit 1; }
    cmp -s "$WORK/c.zip" "$WORK/www/huge.zip" || { echo "download: curl copy differs" >&2; exit 1; }
    z=$(( (t1 - t0) / 1000000 )); c=$(( (t2 - t1) / 1000000 ))
    kb=$(cat "$WORK/mem")
    [ "$kb" -gt "$peak_kb" ] && peak_kb=$kb
    echo "$label run $i: zorvik-fetch ${z} ms (peak ${kb} KiB), curl ${c} ms"
    zorvik_ms+=("$z")
    curl_ms+=("$c")
  done
  MED_Z=$(median "${zorvik_ms[@]}"); MED_C=$(median "${curl_ms[@]}")
  MAX_Z=$(maximum "${zorvik_ms[@]}"); MAX_C=$(maximum "${curl_ms[@]}")
  echo "$label: body $(( SIZE / 1024 )) KiB; zorvik-fetch peak memory ${peak_kb} KiB"
  echo "$label: zorvik-fetch ms: $(printf '%s\n' "${zorvik_ms[@]}" | sort -n | tr '\n' ' ')"
  echo "$label: curl ms:         $(printf '%s\n' "${curl_ms[@]}" | sort -n | tr '\n' ' ')"
  echo "$label: median zorvik-fetch ${MED_Z} ms, curl ${MED_C} ms; slowest zorvik-fetch ${MAX_Z} ms, curl ${MAX_C} ms"
}

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

if command -v nginx >/dev/null 2>&1 || [ -x /usr/sbin/nginx ]; then
  NGINX="$(command -v nginx || echo /usr/sbin/nginx)"
  NPORT=$(free_port)
  mkdir -p "$WORK/nginx/logs" "$WORK/nginx/tmp"
  cat >"$WORK/nginx/nginx.conf" <<CONF
worker_processes 1;
pid $WORK/nginx/nginx.pid;
error_log $WORK/nginx/logs/error.log;
$( [ "$(id -u)" = 0 ] && echo "user root;" )
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path $WORK/nginx/tmp;
  proxy_temp_path $WORK/nginx/tmp;
  fastcgi_temp_path $WORK/nginx/tmp;
  uwsgi_temp_path $WORK/nginx/tmp;
  scgi_temp_path $WORK/nginx/tmp;
  sendfile on;
  server { listen 127.0.0.1:$NPORT; root $WORK/www; }
}
CONF
  "$NGINX" -p "$WORK/nginx" -c "$WORK/nginx/nginx.conf" -g 'daemon off;' >"$WORK/nginx/out.log" 2>&1 &
  SERVER_PIDS+=($!)
  for _ in $(seq 1 100); do curl -s -o /dev/null "http://127.0.0.1:$NPORT/" && break; sleep 0.1; done
  rounds nginx "http://127.0.0.1:$NPORT/huge.zip"
  echo "nginx: download/curl $(ratio "$MED_Z" "$MED_C"), download-max/curl-max $(ratio "$MAX_Z" "$MAX_C")"
else
  echo "nginx: not installed, rounds against it skipped"
fi

# The server picks a free port and names it on its first line. The log exists before the
# server starts, so that reading it cannot race the server's own opening of it.
: >"$WORK/server.log"
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$WORK/www" >"$WORK/server.log" 2>&1 &
SERVER_PIDS+=($!)
PORT=""
for _ in $(seq 1 100); do
  PORT=$(sed -n 's/.* port \([0-9]*\).*/\1/p' "$WORK/server.log" | head -1)
  [ -n "$PORT" ] && break
  sleep 0.1
done
[ -n "$PORT" ] || { echo "download: the server did not start" >&2; exit 1; }
rounds python "http://127.0.0.1:$PORT/huge.zip"

echo "download-max/curl-max $(ratio "$MAX_Z" "$MAX_C")"
echo "download/curl $(ratio "$MED_Z" "$MED_C")"

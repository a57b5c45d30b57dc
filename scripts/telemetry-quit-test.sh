#!/usr/bin/env bash
# Runs a build configured by cmake/TelemetryLoopback.cmake as a new user would, on a virtual
# screen with a temporary home, against a loopback server at the build's analytics origin that
# records every request: opens the date's popover, ends the program with SIGTERM half a second
# later and expects the events of that click to reach the server before the program exits.
#   Usage: scripts/telemetry-quit-test.sh [PATH-TO-PELORIX]   (default build-telemetry/bin/pelorix)
set -euo pipefail
app=$(readlink -f "${1:-build-telemetry/bin/pelorix}")
[[ -x $app ]] || { echo "telemetry quit test: no program at $app"; exit 1; }
if [[ -z ${PELORIX_SMOKE_SCREEN:-} ]]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" env PELORIX_SMOKE_SCREEN=1 "$0" "$app"
fi
# The origin the program was built to send to, from its build tree.
cache=$(dirname "$(dirname "$app")")/CMakeCache.txt
origin=$(sed -n 's/^PelorixMixpanelAPIOrigin:[A-Z]*=//p' "$cache" 2>/dev/null || true)
[[ $origin =~ ^http://127\.0\.0\.1:([0-9]+)$ ]] ||
  { echo "telemetry quit test: $app is not a build configured by cmake/TelemetryLoopback.cmake"; exit 1; }
port=${BASH_REMATCH[1]}

home=$(mktemp -d -t pelorix-telemetry.XXXXXX)
pid=
server=
cleanup() {
  [[ -n $pid ]] && kill -9 "$pid" 2>/dev/null || true
  [[ -n $server ]] && kill "$server" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share XDG_STATE_HOME=$home/.local/state
export XDG_RUNTIME_DIR=$home/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
requests=$home/requests.jsonl
fail() {
  echo "telemetry quit test: $*"
  sed 's/^/  program: /' "$home/program.log" 2>/dev/null || true
  sed 's/^/  server: /' "$home/server.log" 2>/dev/null || true
  exit 1
}

# Every request, one JSON line each with its arrival time; every answer is the service's "1".
python3 - "$port" "$requests" >"$home/server.log" 2>&1 <<'EOF' &
import http.server, json, sys, time
port, log = int(sys.argv[1]), sys.argv[2]
class Recorder(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0))).decode("utf-8", "replace")
        with open(log, "a") as out:
            out.write(json.dumps({"at": time.time(), "path": self.path, "body": body}) + "\n")
        self.send_response(200)
        self.send_header("Content-Length", "1")
        self.end_headers()
        self.wfile.write(b"1")
http.server.HTTPServer(("127.0.0.1", port), Recorder).serve_forever()
EOF
server=$!
for _ in $(seq 40); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  kill -0 "$server" 2>/dev/null || fail "the loopback server could not listen on port $port"
  sleep 0.25
done

"$app" >"$home/program.log" 2>&1 &
pid=$!

source "$(dirname "$0")/status-items.sh"
date_item=
for _ in $(seq 240); do
  kill -0 "$pid" 2>/dev/null || fail "the program ended at start"
  # The date and at least one monitor; the date is the rightmost item.
  if (($(status_items "$home" | wc -l) >= 2)); then date_item=$(status_items "$home" | sort -n | tail -1); break; fi
  sleep 0.5
done
[[ -n $date_item ]] || fail "no status items appeared"

read -r from to <<<"$date_item"
xdotool mousemove $(((from + to) / 2)) 12 click 1
sleep 0.5
[[ ! -s $requests ]] || fail "events were sent before the quit; this test needs them to wait in the queue"
quit_at=$(date +%s.%N)
kill -TERM "$pid"
status=0
timeout 20 tail --pid="$pid" -f /dev/null || fail "the program did not end within 20 s of SIGTERM"
wait "$pid" || status=$?
ended_at=$(date +%s.%N)
pid=
((status == 0)) || fail "the program ended with status $status after SIGTERM"

python3 - "$requests" "$quit_at" "$ended_at" <<'EOF' || fail "the events of the click did not reach the server before the program ended"
import json, sys
log, quit_at, ended_at = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
try:
    requests = [json.loads(line) for line in open(log)]
except FileNotFoundError:
    sys.exit("no request arrived")
events = []
for request in requests:
    if request["path"] != "/track?ip=0":
        sys.exit("unexpected request " + request["path"])
    if not quit_at <= request["at"] <= ended_at:
        sys.exit("a request arrived outside the quit")
    events += [(event["event"], event["properties"].get("module")) for event in json.loads(request["body"])]
print("telemetry quit test: received", ", ".join(name for name, _ in events))
if ("module_popover_opened", "date") not in events:
    sys.exit("no date popover event among them")
EOF
echo "telemetry quit test: passed"

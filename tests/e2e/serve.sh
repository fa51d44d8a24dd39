# Sourced by scripts/demo and bench/engine/run: serves one folder with nginx on
# 127.0.0.1, from a private temporary prefix, until the sourcing script ends.
#
#   serve_folder DIR     starts nginx; sets serve_url to http://127.0.0.1:PORT/patch/
#   stop_server          stops it and removes the prefix (also run at exit)
# With serve_log set to a file, every request appends a line to it: the bytes sent (with
# headers), the body bytes, the status, the request line and its Range header.

serve_pid=""
serve_prefix=""
serve_url=""
serve_log="${serve_log:-}"

stop_server() {
  if [ -n "$serve_pid" ]; then
    kill "$serve_pid" 2>/dev/null || true
    wait "$serve_pid" 2>/dev/null || true
    serve_pid=""
  fi
  if [ -n "$serve_prefix" ]; then rm -rf "$serve_prefix"; serve_prefix=""; fi
}

serve_folder() {  # serve_folder DIR
  local dir="$1" port nginx=/usr/sbin/nginx
  [ -x "$nginx" ] || nginx=nginx
  stop_server
  trap stop_server EXIT
  serve_prefix=$(mktemp -d "${TMPDIR:-/tmp}/vyr-nginx.XXXXXX")
  mkdir -p "$serve_prefix/tmp"
  for _ in 1 2 3 4 5; do
    port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    local logging="access_log off;"
    if [ -n "$serve_log" ]; then
      logging="log_format bytes '\$bytes_sent \$body_bytes_sent \$status \"\$request\" \"\$http_range\"';
  access_log $serve_log bytes;"
    fi
    # One process in the foreground: it serves as the user who started it, and one
    # kill stops it.
    cat >"$serve_prefix/nginx.conf" <<CONF
daemon off;
master_process off;
pid $serve_prefix/nginx.pid;
error_log $serve_prefix/error.log;
events { worker_connections 256; }
http {
  $logging
  client_body_temp_path $serve_prefix/tmp/body;
  proxy_temp_path $serve_prefix/tmp/proxy;
  fastcgi_temp_path $serve_prefix/tmp/fastcgi;
  uwsgi_temp_path $serve_prefix/tmp/uwsgi;
  scgi_temp_path $serve_prefix/tmp/scgi;
  default_type application/octet-stream;
  sendfile on;
  keepalive_requests 1000000;
  server {
    listen 127.0.0.1:$port;
    location /patch/ { alias $dir/; }
  }
}
CONF
    "$nginx" -p "$serve_prefix" -c "$serve_prefix/nginx.conf" &
    serve_pid=$!
    for _ in $(seq 100); do
      if curl -s -o /dev/null "http://127.0.0.1:$port/patch/"; then
        serve_url="http://127.0.0.1:$port/patch/"
        return 0
      fi
      kill -0 "$serve_pid" 2>/dev/null || break
      sleep 0.05
    done
    kill "$serve_pid" 2>/dev/null || true
    wait "$serve_pid" 2>/dev/null || true
    serve_pid=""
  done
  echo "nginx did not start: $(tail -n 3 "$serve_prefix/error.log" 2>/dev/null)" >&2
  return 1
}

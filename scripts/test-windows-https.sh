# The https set-up of the Windows tests, sourced by scripts/test-windows.sh after it has
# set WINE and WINEPREFIX. It makes a test certificate authority that only this Wine
# prefix trusts (in the prefix's machine root store, never the system's), server
# certificates signed by it (good, for another name, expired) and by an authority nobody
# trusts, and starts tests/http/https_test_server.py on loopback. The server stops with
# the shell that sourced this file. ZORVIK_HTTPS_TEST tells http_tests.exe where the
# server's ports and events are; https_host_checks runs the whole click over https.

https_dir=$PWD/build-win64/https-test
https_ca=$WINEPREFIX/zorvik-test-ca

https_openssl() { openssl "$@" >/dev/null 2>&1; }

# An authority: NAME.key and NAME.pem in directory DIR.
https_make_ca() { # DIR NAME
  https_openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -keyout "$1/$2.key" -out "$1/$2.pem" \
    -subj "/CN=UpdZorvik $2" -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign
}

# A server certificate NAME for the subjectAltName SAN, signed by the authority CA_DIR/CA;
# with START and END (YYYYMMDDHHMMSSZ) it is valid only between them.
https_make_server() { # NAME SAN CA_DIR CA [START END]
  local name=$1 san=$2 cadir=$3 ca=$4 start=${5:-} end=${6:-}
  printf 'subjectAltName=%s\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n' "$san" >"$https_dir/$name.ext"
  https_openssl req -newkey rsa:2048 -nodes -keyout "$https_dir/$name.key" -out "$https_dir/$name.csr" \
    -subj "/CN=$name" || return 1
  if [ -z "$start" ]; then
    https_openssl x509 -req -in "$https_dir/$name.csr" -CA "$cadir/$ca.pem" -CAkey "$cadir/$ca.key" \
      -CAcreateserial -CAserial "$https_dir/$ca.srl" -days 30 -out "$https_dir/$name.pem" -extfile "$https_dir/$name.ext"
    return
  fi
  # Past dates need the ca command, which takes them explicitly.
  : >"$https_dir/index.txt"
  echo 1000 >"$https_dir/serial"
  cat >"$https_dir/ca.cnf" <<EOF
[ca]
default_ca = test
[test]
database = $https_dir/index.txt
new_certs_dir = $https_dir
serial = $https_dir/serial
default_md = sha256
policy = any
[any]
commonName = supplied
EOF
  https_openssl ca -batch -config "$https_dir/ca.cnf" -cert "$cadir/$ca.pem" -keyfile "$cadir/$ca.key" \
    -in "$https_dir/$name.csr" -out "$https_dir/$name.pem" -notext -startdate "$start" -enddate "$end" \
    -extfile "$https_dir/$name.ext"
}

# Puts the authority's certificate into the prefix's machine root store: the registry key
# named by its SHA-1 thumbprint holds the certificate as a serialized property (id 32,
# the encoded certificate).
https_trust_ca() { # PEM
  local thumb der len
  thumb=$(openssl x509 -in "$1" -noout -fingerprint -sha1 | sed 's/.*=//; s/://g')
  der=$(openssl x509 -in "$1" -outform DER | od -An -v -tx1 | tr -d ' \n')
  len=$(printf '%08x' $((${#der} / 2)))
  local blob="2000000001000000${len:6:2}${len:4:2}${len:2:2}${len:0:2}$der"
  "$WINE" reg add "HKLM\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\$thumb" \
    /v Blob /t REG_BINARY /d "$blob" /f >/dev/null 2>&1
}

https_setup() {
  rm -rf "$https_dir"
  mkdir -p "$https_dir" "$https_ca"
  if [ ! -s "$https_ca/testca.pem" ] || ! openssl x509 -in "$https_ca/testca.pem" -noout -checkend 2592000 >/dev/null; then
    https_make_ca "$https_ca" testca || return 1
  fi
  https_trust_ca "$https_ca/testca.pem" || return 1
  https_make_ca "$https_dir" rogueca &&
    https_make_server good "DNS:localhost,IP:127.0.0.1" "$https_ca" testca &&
    https_make_server wrongname "DNS:other.example" "$https_ca" testca &&
    https_make_server untrusted "DNS:localhost,IP:127.0.0.1" "$https_dir" rogueca &&
    https_make_server expired "DNS:localhost,IP:127.0.0.1" "$https_ca" testca 20200101000000Z 20200201000000Z ||
    return 1
  cp examples/sample-package.zip "$https_dir/package.zip"
  python3 tests/http/https_test_server.py "$https_dir" "$https_dir/package.zip" $$ >"$https_dir/server.log" 2>&1 &
  for _ in $(seq 100); do [ -s "$https_dir/ports" ] && break; sleep 0.1; done
  [ -s "$https_dir/ports" ] || return 1
  export ZORVIK_HTTPS_TEST="Z:$https_dir"
}

https_port() { sed -n "s/^$1 //p" "$https_dir/ports"; }

# The whole click over https: the module downloads the package through the host and the
# run gets past the download to the package's database.
https_host_checks() {
  local url
  url="https://localhost:$(https_port good)/package?from=host"
  run_host update --internet "$url" --fields name,qth
  check "update --internet over https downloads through the system's TLS" \
    grep -q '^good /package?from=host close_notify$' "$https_dir/events"
  check "update --internet over https uses the downloaded package" grep -qF "* Use: $url" "$data/out"
  check "update --internet over https reaches the package's database" grep -q '^ *Update package dated ' "$data/out"
  url="https://localhost:$(https_port untrusted)/package?from=host"
  run_host update --internet "$url" --fields name,qth
  check "update --internet over https refuses an untrusted server" \
    sh -c '! grep -q "Update package dated" "$1" && grep -qF "Resource open error: $2" "$1" "$3"' _ \
    "$data/out" "$url" "$data/err"
  check "a refused https download leaves no temporary file" downloads_empty
}

if ! https_setup; then
  echo "windows-https: the https test server could not be set up" >&2
  unset ZORVIK_HTTPS_TEST
fi

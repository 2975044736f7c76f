#!/bin/sh
# Makes the test certificate authority and the loopback server certificate of the update tests:
# update-ca.pem (the authority the tests trust), update-server.pem and update-server-key.pem
# (the server on 127.0.0.1 / localhost, signed by that authority). Valid for 30 years; run again
# from this folder to renew them.
set -e
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
openssl req -x509 -newkey rsa:2048 -nodes -days 10950 -subj "/CN=Pellwick update test CA" \
    -keyout "$tmp/ca-key.pem" -out update-ca.pem \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout update-server-key.pem -out "$tmp/server.csr"
printf "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n" > "$tmp/ext"
openssl x509 -req -in "$tmp/server.csr" -CA update-ca.pem -CAkey "$tmp/ca-key.pem" -CAcreateserial -CAserial "$tmp/ca.srl" \
    -days 10950 -extfile "$tmp/ext" -out update-server.pem

#!/bin/sh
# Makes the certificates of the loopback TLS servers of the remote-log tests:
#   ca.pem                      a test certificate authority (its key is thrown away)
#   server.pem / server.key     a server certificate for 127.0.0.1 and localhost, signed by the CA
#   untrusted.pem / untrusted.key  a self-signed server certificate for the same names (trusted by nobody)
# Run once in this folder; the files are committed. Valid for 100 years.
set -e
cd "$(dirname "$0")"
days=36500
ext=$(mktemp)
trap 'rm -f "$ext" server.csr ca.srl ca.key' EXIT
printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' > "$ext"

openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days $days \
    -subj "/CN=Pellwick Test CA" -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj "/CN=127.0.0.1"
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days $days -extfile "$ext"
openssl req -x509 -newkey rsa:2048 -nodes -keyout untrusted.key -out untrusted.pem -days $days \
    -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1,DNS:localhost"

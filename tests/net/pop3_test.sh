#!/usr/bin/env bash
# Runs the mail check test program against a real POP3 server (dovecot, with a configuration,
# a password file and a mailbox of two known messages written into the test folder, listening on
# 127.0.0.1 on a free port), a peer that accepts and never speaks, a peer that answers the
# dialogue and keeps talking after QUIT (for 25 seconds at most), a peer that greets without a
# line end and then drips a byte every 50 ms, never ending the line (for 120 seconds at most), a
# peer that answers the whole dialogue but each line only after 1.5 seconds, a peer that ends
# its answer to QUIT only 5 seconds after its first bytes, and a closed port.
# Everything started here is stopped by its process id when the run ends.
#   pop3_test.sh <test folder> <test program> [runner...]
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
parent=$1
dir=$parent/pop3-$$
shift
rm -rf "$dir" && mkdir -p "$dir"
dovecot_pid="" silent_pid="" chatty_pid="" drip_pid="" slow_pid="" slowquit_pid=""
stop() {
  for pid in $dovecot_pid $silent_pid $chatty_pid $drip_pid $slow_pid $slowquit_pid; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  rm -rf "$dir"
}
trap stop EXIT

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
mkdir -p "$dir/run" "$dir/state" "$dir/home/tester" "$dir/mail"
port=$(free_port)
uid=$(id -u); gid=$(id -g)
# Login processes may not run as root: as root (as in CI) they take the package's own users.
# The mailbox's owner may not be root either.
if [ "$uid" = 0 ]; then
  login=dovenull internal=dovecot uid=$(id -u dovecot) gid=$(id -g dovecot)
else
  login=$(id -un) internal=$(id -un)
fi
echo "tester:{PLAIN}s3cret-pw::::::" > "$dir/passwd"
cat > "$dir/mail/inbox" <<'MBOX'
From sender@example.org Mon Jan  1 00:00:00 2024
From: sender@example.org
To: tester@example.org
Subject: first

Hello there.

From sender@example.org Mon Jan  1 00:01:00 2024
From: sender@example.org
To: tester@example.org
Subject: second

Another message.

MBOX
cat > "$dir/dovecot.conf" <<CONF
base_dir = $dir/run
state_dir = $dir/state
instance_name = velmor-test-$port
log_path = $dir/dovecot.log
protocols = pop3
listen = 127.0.0.1
ssl = no
disable_plaintext_auth = no
auth_mechanisms = plain apop
default_internal_user = $internal
default_login_user = $login
first_valid_uid = 0
passdb {
  driver = passwd-file
  args = scheme=PLAIN username_format=%u $dir/passwd
}
userdb {
  driver = static
  args = uid=$uid gid=$gid home=$dir/home/%u
}
mail_location = mbox:$dir/mail:INBOX=$dir/mail/inbox
pop3_uidl_format = %08Xu%08Xv
service pop3-login {
  inet_listener pop3 {
    address = 127.0.0.1
    port = $port
  }
  chroot =
}
service anvil {
  chroot =
}
service imap-login {
  inet_listener imap {
    port = 0
  }
}
CONF
if [ "$(id -u)" = 0 ]; then
  chown -R "$uid:$gid" "$dir/mail" "$dir/home"
  # dovecot's own users reach the password file, the mailbox and the sockets through the folder
  # given and the one made here: a folder made with mktemp -d (mode 0700) must let them pass.
  chmod go+x "$parent"
  chmod 755 "$dir"
  chmod 644 "$dir/passwd"
  for who in "$login" "$internal"; do
    if ! setpriv --reuid="$who" --regid="$(id -g "$who")" --clear-groups test -r "$dir/passwd"; then
      echo "the user $who cannot reach $dir: give the folders above it the right to pass (chmod o+x)"
      exit 1
    fi
  done
fi

dovecot -F -c "$dir/dovecot.conf" > "$dir/dovecot.out" 2>&1 &
dovecot_pid=$!
# The peers that misbehave: one that never answers, one that talks on after QUIT, one that
# drips a greeting without its line end, one that answers late, one that answers QUIT late.
for kind in silent chatty drip slow slowquit; do
  python3 "$here/pop3peers.py" "$kind" "$dir/$kind.port" &
  eval "${kind}_pid=\$!"
done

for _ in $(seq 100); do
  if python3 -c 'import socket,sys; s=socket.create_connection(("127.0.0.1", int(sys.argv[1])), 1); sys.exit(0 if s.recv(64).startswith(b"+OK") else 1)' "$port" 2>/dev/null \
     && [ -f "$dir/silent.port" ] && [ -f "$dir/chatty.port" ] && [ -f "$dir/drip.port" ] \
     && [ -f "$dir/slow.port" ] && [ -f "$dir/slowquit.port" ]; then break; fi
  sleep 0.1
done
[ -f "$dir/silent.port" ] || { echo "the silent peer did not start"; exit 1; }
[ -f "$dir/chatty.port" ] || { echo "the chatty peer did not start"; exit 1; }
[ -f "$dir/drip.port" ] || { echo "the dripping peer did not start"; exit 1; }
[ -f "$dir/slow.port" ] || { echo "the slow peer did not start"; exit 1; }
[ -f "$dir/slowquit.port" ] || { echo "the peer slow to QUIT did not start"; exit 1; }

export VELMOR_POP3_PORT=$port
export VELMOR_POP3_SILENT=$(cat "$dir/silent.port")
export VELMOR_POP3_CHATTY=$(cat "$dir/chatty.port")
export VELMOR_POP3_DRIP=$(cat "$dir/drip.port")
export VELMOR_POP3_SLOW=$(cat "$dir/slow.port")
export VELMOR_POP3_SLOWQUIT=$(cat "$dir/slowquit.port")
export VELMOR_POP3_CLOSED=$(free_port)
"$@"

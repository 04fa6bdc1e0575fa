#!/usr/bin/env bash
# Starts the CUPS scheduler when it is not running and adds the cups-pdf queue that the
# real-printer tests print through. Safe to run again: every step checks before it acts.
# The queue's name and its output folder are what the tests expect by default; override
# both with KIV_CUPS_QUEUE / KIV_CUPS_PDF_OUT (and export the same values to the tests).
set -euo pipefail

queue=${KIV_CUPS_QUEUE:-Kivaro_PDF}
out=${KIV_CUPS_PDF_OUT:-/var/spool/cups-pdf/kivaro}
conf=/etc/cups/cups-pdf.conf

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi

for tool in cupsd lpadmin lpstat; do
  if ! command -v "$tool" >/dev/null 2>&1 && [[ ! -x /usr/sbin/$tool ]]; then
    echo "cups_setup: $tool is missing (install cups, cups-client)" >&2
    exit 1
  fi
done
if [[ ! -f $conf ]]; then
  echo "cups_setup: $conf is missing (install printer-driver-cups-pdf)" >&2
  exit 1
fi

# cups-pdf writes to the job owner's home by default; the tests need one fixed folder,
# whoever submits the job.
set_conf() {
  local key=$1 value=$2
  if grep -qE "^${key}[[:space:]]+${value//\//\\/}\$" "$conf"; then
    return
  fi
  if grep -qE "^#?[[:space:]]*${key}[[:space:]]" "$conf"; then
    $SUDO sed -i -E "0,/^#?[[:space:]]*${key}[[:space:]].*/s||${key} ${value}|" "$conf"
  else
    echo "${key} ${value}" | $SUDO tee -a "$conf" >/dev/null
  fi
}
set_conf Out "$out"
set_conf AnonDirName "$out"
set_conf UserUMask 0022
$SUDO mkdir -p "$out"
$SUDO chmod 1777 "$out"

scheduler_running() { lpstat -r 2>/dev/null | grep -q "is running"; }

if ! scheduler_running; then
  if command -v systemctl >/dev/null 2>&1 && [[ -d /run/systemd/system ]]; then
    $SUDO systemctl start cups || true
  fi
fi
if ! scheduler_running; then
  if command -v service >/dev/null 2>&1; then
    $SUDO service cups start >/dev/null 2>&1 || true
  fi
fi
if ! scheduler_running; then
  # No service manager (a container): cupsd detaches itself.
  $SUDO /usr/sbin/cupsd
fi
for _ in $(seq 1 50); do
  scheduler_running && break
  sleep 0.2
done
if ! scheduler_running; then
  echo "cups_setup: the CUPS scheduler did not start" >&2
  exit 1
fi

ppd=""
for p in /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd /usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd \
         /usr/share/ppd/cups-pdf/CUPS-PDF.ppd; do
  if [[ -f $p ]]; then ppd=$p; break; fi
done

if ! lpstat -v "$queue" >/dev/null 2>&1; then
  if [[ -n $ppd ]]; then
    $SUDO lpadmin -p "$queue" -E -v cups-pdf:/ -P "$ppd"
  else
    model=$(lpinfo -m 2>/dev/null | grep -i 'cups-pdf' | head -n 1 | cut -d' ' -f1)
    if [[ -z $model ]]; then
      echo "cups_setup: no cups-pdf driver found (install printer-driver-cups-pdf)" >&2
      exit 1
    fi
    $SUDO lpadmin -p "$queue" -E -v cups-pdf:/ -m "$model"
  fi
fi
$SUDO cupsenable "$queue"
$SUDO cupsaccept "$queue"

# A default printer, so the dialog opens on something real.
if ! lpstat -d 2>/dev/null | grep -q "^system default destination:"; then
  $SUDO lpadmin -d "$queue"
fi

echo "cups_setup: queue $queue ready, output in $out"

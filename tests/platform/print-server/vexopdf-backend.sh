#!/bin/sh
# The backend of the tests' PDF printer queue (standing in for cups-pdf, which
# must run as root): each job's document, a PDF as the queue's driver hands it
# over, is written whole into the folder that the device URI names
# ("vexopdf:/folder") as job-<id>.pdf, or not at all.
# CUPS calls it with: job-id user title copies options [file].
if [ $# -eq 0 ]; then
  echo 'direct vexopdf "Unknown" "VEXO test PDF printer"'
  exit 0
fi
folder=${DEVICE_URI#vexopdf:}
part="$folder/.job-$1.part"
if [ $# -ge 6 ]; then
  cat -- "$6" > "$part" || { rm -f -- "$part"; exit 1; }
else
  cat > "$part" || { rm -f -- "$part"; exit 1; }
fi
mv -- "$part" "$folder/job-$1.pdf"

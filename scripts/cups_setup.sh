#!/usr/bin/env bash
# Placeholder until the print tests land: nothing to start yet.
exit 0

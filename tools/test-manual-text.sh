#!/bin/sh
# The manual's text must extract as written, so that it can be searched and
# copied: Chinese as the ideographs themselves (not look-alike radicals), digits
# kept. Each word given must be found in the text of the PDF.
set -eu
pdf=$1
shift
# Lines joined: Chinese wraps anywhere, without a space.
text=$(pdftotext -enc UTF-8 "$pdf" - | tr -d '\n')
status=0
for word in "$@"; do
    case "$text" in
        *"$word"*) ;;
        *) echo "not found in the manual's text: $word"; status=1 ;;
    esac
done
# The Kangxi radicals block (U+2F00-U+2FDF) has no place in our text: it shows a
# font whose glyphs were mapped back to the wrong characters.
if printf '%s' "$text" | grep -q "$(printf '\342\274')\|$(printf '\342\275')\|$(printf '\342\276')\|$(printf '\342\277')"; then
    echo "the manual's text holds Kangxi radicals instead of ideographs"
    status=1
fi
# A paragraph that crosses a page break is on the page once: no line of text
# comes out twice (the manual has no two long lines alike).
twice=$(pdftotext -enc UTF-8 -layout "$pdf" - | sed 's/^ *//; s/ *$//' | awk 'length($0) > 20' | sort | uniq -d)
if [ -n "$twice" ]; then
    echo "lines in the manual's text twice (drawn on two pages):"
    printf '%s\n' "$twice"
    status=1
fi
exit $status

#!/usr/bin/env bash
# Checks `dsinspect --runs` on the project's sample PDF: valid JSON, every
# story with a text whose runs cover it without gaps, each run with a font
# and a size, and the words pdftotext finds present in the stories. Exits 77
# (skipped) when pdftotext or python3 is missing.
#   testing/dsinspect/check-runs.sh DSINSPECT SAMPLE_PDF
set -euo pipefail
dsinspect="$1"
sample="$2"
for tool in pdftotext python3; do
  if ! command -v "$tool" >/dev/null; then echo "SKIP: $tool missing"; exit 77; fi
done
output="$("$dsinspect" "$sample" --runs)"
reference="$(pdftotext -raw -enc UTF-8 "$sample" -)"
exec python3 - "$output" "$reference" <<'PY'
import json, sys
runs, reference = json.loads(sys.argv[1]), sys.argv[2]
stories = runs["stories"]
assert stories, "no stories"
texts = []
for story in stories:
    text = story["text"]
    assert text, f"story {story['id']} has no display text"
    position = 0
    for run in story["runs"]:
        assert run["start"] == position, f"story {story['id']}: a gap before {run['start']}"
        assert "font" in run and run["size"] > 0, f"story {story['id']}: a run without font"
        position += run["length"]
    units = len(text.encode("utf-16-le")) // 2
    assert position == units, f"story {story['id']}: runs cover {position} of {units}"
    texts.append(text)
words = " ".join(texts).split()
missing = [word for word in reference.split() if word not in words]
assert len(missing) <= len(reference.split()) // 50, f"words missing: {missing[:10]}"
print(f"{len(stories)} stories, {len(reference.split()) - len(missing)} of {len(reference.split())} words")
PY

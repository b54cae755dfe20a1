#!/usr/bin/env bash
# Runs every generator under tools/ that writes committed files, so that the
# committed tables, headers and the sample PDF are what their data files make:
# after an edit of a data file it rewrites the files made from it, and on a
# clean tree it leaves `git status` clean. The generators run on a scratch
# copy of the tree; only files whose bytes changed are copied back (and
# named), so that unchanged sources keep their times and the next build does
# not recompile them. The glyph tables of the PDF reader are not committed:
# the build makes them (cmake/ArdixGlyphTables.cmake).
#
# tools/idml_schema/derived_lists.tsv is derived from the IDML reference
# (../shared/idml-reference); it is rederived when that folder is present and
# kept as it is otherwise.
#   scripts/regenerate.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/ardix-regenerate.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The copy sits beside a link to ../shared, as the repository does.
mkdir "$scratch/repo"
git ls-files -z --cached --others --exclude-standard \
  | tar --null --no-recursion --ignore-failed-read -T - -cf - 2>/dev/null \
  | tar -xf - -C "$scratch/repo"
if [ -d ../shared ]; then
  ln -s "$(cd ../shared && pwd)" "$scratch/shared"
fi

run() {
  echo "regenerate: $*" >&2
  python3 "$@" >/dev/null
}

(
  cd "$scratch/repo"
  run tools/generate_encoding_tables.py
  run tools/glyphs/generate_look_alikes.py
  run tools/generate_multilingual_strings.py
  run tools/make_cmyk_grid.py
  run tools/make_sample_pdf.py
  run tools/affinity/generate_tag_table.py
  run tools/defaults/generate_language_table.py
  run tools/defaults/generate_text_defaults.py
  run tools/idml_enumerations/generate.py
  if [ -d ../shared/idml-reference ]; then
    run tools/idml_schema/derive_lists.py ../shared/idml-reference
  else
    echo "regenerate: ../shared/idml-reference is absent; derived_lists.tsv kept" >&2
  fi
  run tools/idml_schema/generate.py
  run tools/idml_schema/generate_model_codes.py
  run tools/idml_schema/generate_format_codes.py
  run tools/idml_schema/generate_enum_table_names.py
  run tools/idml_schema/generate_kind_names.py
)

# Copy back what the generators changed or added.
python3 - "$scratch/repo" "$root" <<'PY'
import filecmp, os, shutil, sys
scratch, root = sys.argv[1], sys.argv[2]
for folder, _, files in os.walk(scratch):
    for name in sorted(files):
        source = os.path.join(folder, name)
        relative = os.path.relpath(source, scratch)
        target = os.path.join(root, relative)
        if not os.path.isfile(target) or not filecmp.cmp(source, target, shallow=False):
            os.makedirs(os.path.dirname(target), exist_ok=True)
            shutil.copyfile(source, target)
            print(f'regenerate: wrote {relative}', file=sys.stderr)
PY

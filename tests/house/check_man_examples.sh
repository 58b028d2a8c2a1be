#!/usr/bin/env bash
# Runs the commands of each man page's EXAMPLES section against the build, installed into a
# temporary prefix, as a new user (an empty home) would type them in an empty folder: an
# example that stops working fails the suite.
#   check_man_examples.sh CMAKE BUILD GAMES DATA PAGE...
# GAMES and DATA are the commands' and the data tree's folders below the prefix; the pages'
# /usr/share/games/tavro is the prefix's data tree. Each .EX ... .EE block of the section is one
# shell script, which must succeed. Two comment lines before a block tell the test more, and
# show nothing on the page:
#   .\" example environment: VAR=value ...   set for the block (an example that opens a window
#                                            is run headless on the virtual clock)
#   .\" example leaves: FILE ...             files the block must leave in its folder
# Exits 77 ("skipped: ...") when the build has no programs to run.
set -u
cmake=$1 build=$2 games=$3 data=$4
shift 4
for program in tavro setup play; do
  if [ ! -x "$build/tavro/$program" ]; then
    echo "skipped: $build/tavro/$program is not built"
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tavro-man-examples.XXXXXX")
trap 'rm -rf "$work"' EXIT
stage=$work/prefix
if ! "$cmake" --install "$build" --prefix "$stage" >"$work/install.log" 2>&1; then
  echo "skipped: the build cannot be installed yet (cmake --install: $(tail -1 "$work/install.log"))"
  exit 77
fi

# The text of a line of an example as the page shows it, with the data tree of the prefix.
unescape() {
  sed -e "s/\\\\(aq/'/g" -e 's/\\(dq/"/g' -e 's/\\(lq/"/g' -e 's/\\(rq/"/g' -e 's/\\-/-/g' \
      -e 's/\\&//g' -e 's/\\e/\\/g' -e "s|/usr/share/games/tavro|$stage/$data|g"
}

# Writes the blocks of PAGE's EXAMPLES section as BLOCK.sh, BLOCK.env and BLOCK.leaves.
extract() {  # extract PAGE PREFIX
  local in_section=0 in_block=0 n=0 environment="" leaves="" block="" line
  while IFS= read -r line; do
    case $line in
      ".SH EXAMPLES"*) in_section=1; continue ;;
      .SH*) in_section=0; continue ;;
    esac
    [ $in_section = 1 ] || continue
    case $line in
      '.\" example environment: '*) environment=${line#*: } ;;
      '.\" example leaves: '*) leaves=${line#*: } ;;
      .EX*)
        n=$((n + 1)); block=$2.$n; in_block=1
        : >"$block.sh"
        printf '%s\n' "$environment" >"$block.env"
        printf '%s\n' "$leaves" >"$block.leaves"
        environment="" leaves="" ;;
      .EE*) in_block=0 ;;
      *) [ $in_block = 1 ] && printf '%s\n' "$line" | unescape >>"$block.sh" ;;
    esac
  done <"$1"
}

failed=0 ran=0
for page in "$@"; do
  name=$(basename "$page")
  extract "$page" "$work/$name"
  for script in "$work/$name".*.sh; do
    [ -e "$script" ] || continue
    block=${script%.sh}
    folder=$block.run home=$block.home
    mkdir -p "$folder" "$home"
    read -r -a environment <"$block.env" || true
    ran=$((ran + 1))
    # A hang guard only: every example ends in a second or two.
    (cd "$folder" && env -i PATH="$stage/$games:/usr/bin:/bin" HOME="$home" "${environment[@]}" \
        timeout 300 bash -e "$script") >"$block.out" 2>&1
    status=$?
    missing=""
    read -r -a leaves <"$block.leaves" || true
    for file in "${leaves[@]}"; do [ -e "$folder/$file" ] || missing="$missing $file"; done
    if [ $status -ne 0 ] || [ -n "$missing" ]; then
      failed=$((failed + 1))
      echo "FAILED: the example of $name (exit status $status${missing:+, no$missing}):"
      sed 's/^/    /' "$script"
      echo "  its output:"
      sed 's/^/    /' "$block.out"
    else
      echo "ok: the example of $name: $(head -c 200 "$script" | tr '\n' ' ')"
    fi
  done
done
if [ $ran -eq 0 ]; then
  echo "no example found in $*"
  exit 1
fi
[ $failed -eq 0 ]

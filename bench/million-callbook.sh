# Sourced by the scripts that time or size million-row runs (ROOT, ZIP and TMP set):
# builds the release host into $BUILD and sets HOST, makes $TMP/master/callbook.db, a
# callbook of 1,000,000 rows made from the package's own callsigns (as
# bench/update-run.sh makes it), and copies the package to $TMP/package.zip.
BUILD=$ROOT/build-bench
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DZORVIK_SANITIZE=OFF -DZORVIK_BENCH=ON >/dev/null
cmake --build "$BUILD" --target update_run zorvik-host UpdZorvik -j2 >/dev/null
HOST=$BUILD/bin/zorvik-host

mkdir -p "$TMP/master"
unzip -p "$ZIP" DB.mdb >"$TMP/gen.mdb"
"$BUILD/bin/update_run" make-callbook "$TMP/gen.mdb" "$TMP/master"
rm -f "$TMP/gen.mdb"
cp "$ZIP" "$TMP/package.zip"

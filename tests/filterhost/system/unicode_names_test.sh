#!/usr/bin/env bash
# Files and folders named outside the ANSI code page (CJK, Cyrillic) read and written by
# filterhost: PNG pictures, raw frames, sequences, chain and progress files, a plug-in given by
# path, and a video whose names reach ffmpeg (a stand-in, FAKE_FFMPEG) whole. On Windows each
# name goes to the system as UTF-16, so these open there as ASCII names do.
# Usage: unicode_names_test.sh [EMULATOR] FILTERHOST
# shellcheck source=../../support/test_lib.sh
source "${TEST_LIB:-$(dirname "$0")/../../support/test_lib.sh}"
export LC_ALL=C.UTF-8  # the names as UTF-8 on this side (wine converts them in the locale's encoding)

# 40 x 25 frame: 500 pixels of 40, then 500 of 200; Tonvista stretches it to 0 and 255.
frame() { head -c 2000 /dev/zero | tr '\0' '\050'; head -c 2000 /dev/zero | tr '\0' '\310'; }
frame > in.bgra
run -p tonvista --size 40x25 in.bgra ref.png 2>/dev/null
run -p tonvista ref.png expected.png 2>/dev/null
check "reference picture" test -s expected.png

# A picture in and out, in the working folder and in folders of such names.
cp ref.png 画像.png
check "png: CJK in, Cyrillic out" test "$(status -p tonvista 画像.png Кадр.png)" -eq 0
check "png: the same bytes as with ASCII names" cmp -s Кадр.png expected.png
mkdir 写真 Папка
cp ref.png 写真/入力.png
check "png in folders" test "$(status -p tonvista 写真/入力.png Папка/выход.png)" -eq 0
check "png in folders: bytes" cmp -s Папка/выход.png expected.png
check "no temporary file left" test "$(ls Папка)" = "выход.png"

# An existing output is found by its name and refused without -y, replaced with it; the message
# carries the name whole. The same file as input and output is refused.
# (stdin a file: wine takes /dev/null for a console, and the question would be asked there)
check "existing output refused" test "$(status -p tonvista 画像.png Кадр.png < in.bgra)" -eq 1
check "existing output message" grep -q '^filterhost: Кадр.png: already exists; give -y' err.txt
check "existing output replaced with -y" test "$(status -y -p tonvista ref.png Кадр.png)" -eq 0
check "input as output refused" test "$(status -y -p tonvista 画像.png ./画像.png)" -eq 2
check "input as output message names it" grep -q '画像.png' err.txt
check "a missing input named in the message" test "$(status -p tonvista 無い.png out.png)" -eq 1
check "missing input message" grep -q '^filterhost: 無い.png: ' err.txt

# Raw frames and a PNG sequence (read back to the same bytes).
{ frame; frame; frame; } > кадры.bgra
run -p tonvista --size 40x25 кадры.bgra expected3.bgra 2>/dev/null
check "raw in and out" test "$(status -p tonvista --size 40x25 кадры.bgra 出力.bgra)" -eq 0
check "raw: bytes" cmp -s 出力.bgra expected3.bgra
check "png sequence out" test "$(status -p tonvista --size 40x25 --alpha кадры.bgra 'кадр%02d.png')" -eq 0
check "png sequence: three frames" test -s кадр00.png -a -s кадр01.png -a -s кадр02.png -a ! -e кадр03.png
check "png sequence in" test "$(status 'кадр%02d.png' обратно.bgra)" -eq 0
check "png sequence: bytes" cmp -s обратно.bgra expected3.bgra

# The files a run writes beside its output, and a chain file read back.
check "compare, progress and save-chain" \
  test "$(status -p tonvista -c "Config(5, 7, 60, -3, 4, 10, -10, 2)" --compare 比較.png --progress 進捗.txt \
    --save-chain цепочка.txt 画像.png 結果.png)" -eq 0
check "compare picture" test -s 比較.png
check "progress file" grep -qx 'progress=end' 進捗.txt
check "chain file" grep -q '^-p tonvista -c "Config(5, 7, 60, -3, 4, 10, -10, 2)"' цепочка.txt
check "chain file read back" test "$(status -y --chain цепочка.txt 画像.png 結果.png)" -eq 0

# A plug-in given by a path of such names (the program's own plugins folder holds the original).
plugin=$(ls "$(dirname "${host[-1]}")"/plugins/Tonvista.*)
mkdir プラグイン
cp "$plugin" "プラグイン/Тонвиста.${plugin##*.}"
check "plug-in by path" test "$(status -p "./プラグイン/Тонвиста.${plugin##*.}" 画像.png плагин.png)" -eq 0
check "plug-in by path: bytes" cmp -s плагин.png expected.png

# A video: the names reach ffmpeg and ffprobe whole (they log their arguments), and the output
# they write gets its name.
mkdir tools
suffix=
[[ $FAKE_FFMPEG == *.exe ]] && suffix=.exe
cp "$FAKE_FFMPEG" "tools/ffmpeg$suffix"
cp "$FAKE_FFMPEG" "tools/ffprobe$suffix"
export PATH="$work/tools:$PATH" WINEPATH="Z:$work/tools" FAKE_FFMPEG_LOG=tools/calls.log
{ printf 'FAKEVIDEO 40 25 3 10/1\n'; cat кадры.bgra; } > 映像.fake
check "video in and out" test "$(status -p tonvista 映像.fake Видео.fake)" -eq 0
check "video: ffprobe got the input's name" grep -q '^ffprobe .*映像.fake' tools/calls.log
check "video: ffmpeg got the input's name" grep -q '^ffmpeg .*-i file:映像.fake' tools/calls.log
check "video: ffmpeg got the output's name" grep -q '^ffmpeg .*Видео\.tmp-[0-9]*\.fake$' tools/calls.log
check "video: the frames" cmp -s <(tail -n +2 Видео.fake) expected3.bgra
finish

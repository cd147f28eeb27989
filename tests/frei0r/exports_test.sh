# Every module exports the frei0r functions and nothing else.
set -u
folder=$1
expected="f0r_construct f0r_deinit f0r_destruct f0r_get_param_info f0r_get_param_value f0r_get_plugin_info f0r_init f0r_set_param_value f0r_update"
failures=0
for module in calmora rireda tetrafold tonvista; do
  exported=$(nm -D --defined-only "$folder/$module.so" | awk '{print $3}' | sort | tr '\n' ' ')
  if [ "${exported% }" != "$expected" ]; then
    echo "FAIL: $module.so exports: $exported" >&2
    failures=$((failures + 1))
  fi
done
echo "$((4 - failures)) passed, $failures failed"
test "$failures" -eq 0

# cmake -DFUZZER=<folix_preview_fuzz> -DSOURCE_DIR=<checkout> -DWORK_DIR=<folder>
#       -DSECONDS=<n> -P run_fuzz.cmake
#
# Runs the previewer's fuzzer for SECONDS seconds on a fresh copy of its
# corpus and its regressions; an input that breaks a rule is left in
# WORK_DIR/artifacts.
foreach(name FUZZER SOURCE_DIR WORK_DIR SECONDS)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "run_fuzz.cmake needs -D${name}=...")
  endif()
endforeach()

# The fuzzer adds what it finds to its corpus folder: keep the checkout's
# seeds as they are.
set(fuzz_dir ${SOURCE_DIR}/tests/preview/fuzz)
set(corpus ${WORK_DIR}/corpus)
set(artifacts ${WORK_DIR}/artifacts)
file(REMOVE_RECURSE ${corpus})
file(COPY ${fuzz_dir}/corpus/ ${fuzz_dir}/regressions/ DESTINATION ${corpus})
file(MAKE_DIRECTORY ${artifacts})

math(EXPR limit "${SECONDS} + 120")
execute_process(
  COMMAND ${FUZZER}
    -max_total_time=${SECONDS} -seed=1 -max_len=65536 -timeout=20 -rss_limit_mb=1024 -print_final_stats=1
    -dict=${fuzz_dir}/preview.dict -artifact_prefix=${artifacts}/
    ${corpus}
  TIMEOUT ${limit}
  RESULT_VARIABLE fuzz_result)
if(NOT fuzz_result EQUAL 0)
  message(FATAL_ERROR "folix_preview_fuzz broke a rule or crashed (${fuzz_result}); the input is in ${artifacts}/: "
                      "keep it in tests/preview/fuzz/regressions/")
endif()

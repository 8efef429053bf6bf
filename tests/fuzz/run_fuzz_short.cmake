# cmake -DSOURCE_DIR=<checkout> -DWORK_DIR=<folder> -DGENERATOR=<generator>
#       -DWERROR=<ON|OFF> -DSECONDS=<n> -P run_fuzz_short.cmake
#
# Builds folix_fuzz with clang++ in WORK_DIR/build and runs it for SECONDS
# seconds on a fresh copy of the corpus. A machine without clang++ or
# libFuzzer skips the run instead of failing it.
foreach(name SOURCE_DIR WORK_DIR GENERATOR WERROR SECONDS)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "run_fuzz_short.cmake needs -D${name}=...")
  endif()
endforeach()

find_program(CLANGXX NAMES clang++)
if(NOT CLANGXX)
  message("fuzz_short skipped: clang++ is not installed (Debian: apt-get install clang libclang-rt-dev)")
  return()
endif()

set(probe_dir ${WORK_DIR}/probe)
file(MAKE_DIRECTORY ${probe_dir})
file(WRITE ${probe_dir}/probe.cpp
  "extern \"C\" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n")
execute_process(
  COMMAND ${CLANGXX} -fsanitize=fuzzer,address,undefined ${probe_dir}/probe.cpp -o ${probe_dir}/probe
  RESULT_VARIABLE probe_result OUTPUT_VARIABLE probe_output ERROR_VARIABLE probe_output)
if(NOT probe_result EQUAL 0)
  message("fuzz_short skipped: ${CLANGXX} cannot link libFuzzer (Debian: apt-get install libclang-rt-dev)\n"
          "${probe_output}")
  return()
endif()

set(build_dir ${WORK_DIR}/build)
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build_dir} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DFOLIX_FUZZ=ON -DFOLIX_BUILD_TESTS=OFF -DFOLIX_WERROR=${WERROR}
  RESULT_VARIABLE configure_result)
if(NOT configure_result EQUAL 0)
  message(FATAL_ERROR "the clang fuzz build did not configure")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${build_dir} --target folix_fuzz --parallel 4
  RESULT_VARIABLE build_result)
if(NOT build_result EQUAL 0)
  message(FATAL_ERROR "folix_fuzz did not build")
endif()

# The fuzzer adds what it finds to its corpus folder: keep the checkout's
# seeds as they are.
set(corpus ${WORK_DIR}/corpus)
set(artifacts ${WORK_DIR}/artifacts)
file(REMOVE_RECURSE ${corpus})
file(COPY ${SOURCE_DIR}/tests/fuzz/corpus/ DESTINATION ${corpus})
file(MAKE_DIRECTORY ${artifacts})

math(EXPR limit "${SECONDS} + 120")
execute_process(
  COMMAND ${build_dir}/tests/fuzz/folix_fuzz
    -max_total_time=${SECONDS} -seed=1 -max_len=65536 -timeout=20 -print_final_stats=1
    -dict=${SOURCE_DIR}/tests/fuzz/folix.dict -artifact_prefix=${artifacts}/
    ${corpus}
  TIMEOUT ${limit}
  RESULT_VARIABLE fuzz_result)
if(NOT fuzz_result EQUAL 0)
  message(FATAL_ERROR "folix_fuzz broke a rule or crashed (${fuzz_result}); the input is in ${artifacts}/: "
                      "keep it in tests/fuzz/regressions/")
endif()

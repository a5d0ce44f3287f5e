# The fuzzer's libraries built by clang 14 with its instrumentation, AddressSanitizer and
# UndefinedBehaviorSanitizer, so that fuzzing reaches into them and their faults are found:
# fuzz/run.sh gives it to cmake/build-libarchive.sh for libarchive and its codecs.
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_FLAGS_INIT "-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer -g")

# Libraries the program links, found once for every library folder.
find_package(PkgConfig REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(CURL REQUIRED)
find_package(Threads REQUIRED)
find_package(SDL2 REQUIRED)
pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp libwebpmux libwebpdemux)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)

# Sources that scripts/install-deps unpacks outside the repository.
set(TOVEL_THIRD_PARTY "$ENV{HOME}/.cache/tovel-third-party" CACHE PATH "Unpacked third-party sources")
if(DEFINED ENV{TOVEL_THIRD_PARTY})
  set(TOVEL_THIRD_PARTY "$ENV{TOVEL_THIRD_PARTY}" CACHE PATH "" FORCE)
endif()

# BLAKE3: the official C implementation with its x86-64 SIMD back-ends and run-time dispatch.
set(blake3_dir ${TOVEL_THIRD_PARTY}/blake3/c)
if(NOT EXISTS ${blake3_dir}/blake3.h)
  message(FATAL_ERROR "BLAKE3 sources missing in ${blake3_dir}: run scripts/install-deps")
endif()
enable_language(ASM)
add_library(tovel-blake3 STATIC
  ${blake3_dir}/blake3.c ${blake3_dir}/blake3_dispatch.c ${blake3_dir}/blake3_portable.c
  ${blake3_dir}/blake3_sse2_x86-64_unix.S ${blake3_dir}/blake3_sse41_x86-64_unix.S
  ${blake3_dir}/blake3_avx2_x86-64_unix.S ${blake3_dir}/blake3_avx512_x86-64_unix.S)
target_include_directories(tovel-blake3 SYSTEM PUBLIC ${blake3_dir})
set_target_properties(tovel-blake3 PROPERTIES C_COMPILER_LAUNCHER "" POSITION_INDEPENDENT_CODE ON)

# Turns the two build-time settings (update address, manifest public key) into a
# generated header, and makes a development key pair when no key is given.
set(VYR_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(VYR_TEST_PRIVATE_KEY "")

if(VYR_MANIFEST_PUBLIC_KEY STREQUAL "")
  set(dev_dir ${CMAKE_BINARY_DIR}/devkey)
  set(dev_priv ${dev_dir}/manifest_private.pem)
  set(dev_blob ${dev_dir}/manifest_public.blob)
  if(NOT EXISTS ${dev_blob})
    file(MAKE_DIRECTORY ${dev_dir})
    find_program(OPENSSL_PROGRAM openssl REQUIRED)
    # The blob is "ECS1", a 32-bit little-endian 32, then X and Y: the uncompressed
    # point without its 0x04 prefix is the last 64 bytes of the DER public key.
    execute_process(
      COMMAND sh -c "umask 077 && '${OPENSSL_PROGRAM}' ecparam -name prime256v1 -genkey -noout -out '${dev_priv}' && '${OPENSSL_PROGRAM}' ec -in '${dev_priv}' -pubout -outform DER -out '${dev_dir}/pub.der' 2>/dev/null && printf 'ECS1\\040\\000\\000\\000' > '${dev_blob}.tmp' && tail -c 64 '${dev_dir}/pub.der' >> '${dev_blob}.tmp' && mv '${dev_blob}.tmp' '${dev_blob}'"
      RESULT_VARIABLE key_result)
    if(NOT key_result EQUAL 0)
      message(FATAL_ERROR "could not make a development manifest key with openssl")
    endif()
  endif()
  message(WARNING "No VYR_MANIFEST_PUBLIC_KEY given: this build trusts the development key "
                  "${dev_blob} (private half ${dev_priv}). Never ship it; see README.")
  set(VYR_KEY_FILE ${dev_blob})
  set(VYR_TEST_PRIVATE_KEY ${dev_priv})
else()
  set(VYR_KEY_FILE ${VYR_MANIFEST_PUBLIC_KEY})
endif()

file(SIZE ${VYR_KEY_FILE} key_size)
if(NOT key_size EQUAL 72)
  message(FATAL_ERROR "${VYR_KEY_FILE} is ${key_size} bytes; a manifest public key blob is 72")
endif()
file(READ ${VYR_KEY_FILE} key_hex HEX)
string(SUBSTRING "${key_hex}" 0 8 key_magic)
if(NOT key_magic STREQUAL "45435331")
  message(FATAL_ERROR "${VYR_KEY_FILE} does not start with ECS1: not a P-256 public key blob")
endif()
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," VYR_KEY_BYTES "${key_hex}")
if(NOT VYR_UPDATE_URL MATCHES "/$")
  message(FATAL_ERROR "VYR_UPDATE_URL must end in /")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_config.h.in ${VYR_GENERATED_DIR}/vyr/build_config.h @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${VYR_KEY_FILE})

add_library(vyr_build_config INTERFACE)
target_include_directories(vyr_build_config INTERFACE ${VYR_GENERATED_DIR})

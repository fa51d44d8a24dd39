# Turns the build-time settings (update addresses, the trusted public keys) into a
# generated header, and makes development keys when no key is given.
set(VYR_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(VYR_TEST_PRIVATE_KEY "")
set(VYR_TEST_ROOT_PRIVATE_KEY "")

# A P-256 key pair made with openssl: NAME_private.pem and NAME_public.blob in dir. The
# blob is "ECS1", a 32-bit little-endian 32, then X and Y: the uncompressed point without
# its 0x04 prefix is the last 64 bytes of the DER public key.
function(vyr_development_key dir name)
  set(priv ${dir}/${name}_private.pem)
  set(blob ${dir}/${name}_public.blob)
  if(EXISTS ${blob})
    return()
  endif()
  file(MAKE_DIRECTORY ${dir})
  find_program(OPENSSL_PROGRAM openssl REQUIRED)
  execute_process(
    COMMAND sh -c "umask 077 && '${OPENSSL_PROGRAM}' ecparam -name prime256v1 -genkey -noout -out '${priv}' && '${OPENSSL_PROGRAM}' ec -in '${priv}' -pubout -outform DER -out '${dir}/${name}.der' 2>/dev/null && printf 'ECS1\\040\\000\\000\\000' > '${blob}.tmp' && tail -c 64 '${dir}/${name}.der' >> '${blob}.tmp' && mv '${blob}.tmp' '${blob}'"
    RESULT_VARIABLE key_result)
  if(NOT key_result EQUAL 0)
    message(FATAL_ERROR "could not make a development key with openssl")
  endif()
endfunction()

# The bytes of a key blob as C initializers, in out; checked to be a P-256 public blob.
function(vyr_key_bytes file out)
  file(SIZE ${file} key_size)
  if(NOT key_size EQUAL 72)
    message(FATAL_ERROR "${file} is ${key_size} bytes; a public key blob is 72")
  endif()
  file(READ ${file} key_hex HEX)
  string(SUBSTRING "${key_hex}" 0 8 key_magic)
  if(NOT key_magic STREQUAL "45435331")
    message(FATAL_ERROR "${file} does not start with ECS1: not a P-256 public key blob")
  endif()
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${key_hex}")
  set(${out} "${bytes}" PARENT_SCOPE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
endfunction()

# Quoted: an empty setting must stay a defined, empty value for the tests below.
set(VYR_MANIFEST_KEY_FILE "${VYR_MANIFEST_PUBLIC_KEY}")
set(VYR_ROOT_KEY_FILE "${VYR_ROOT_PUBLIC_KEY}")
if(VYR_MANIFEST_PUBLIC_KEY STREQUAL "" AND VYR_ROOT_PUBLIC_KEY STREQUAL "")
  # Both kinds, so that the tests cover manifests signed directly and certified keys.
  set(dev_dir ${CMAKE_BINARY_DIR}/devkey)
  vyr_development_key(${dev_dir} manifest)
  vyr_development_key(${dev_dir} root)
  message(WARNING "No VYR_MANIFEST_PUBLIC_KEY or VYR_ROOT_PUBLIC_KEY given: this build trusts the development "
                  "keys in ${dev_dir} (private halves beside them). Never ship it; see README.")
  set(VYR_MANIFEST_KEY_FILE ${dev_dir}/manifest_public.blob)
  set(VYR_ROOT_KEY_FILE ${dev_dir}/root_public.blob)
  set(VYR_TEST_PRIVATE_KEY ${dev_dir}/manifest_private.pem)
  set(VYR_TEST_ROOT_PRIVATE_KEY ${dev_dir}/root_private.pem)
endif()

set(VYR_HAS_MANIFEST_KEY false)
set(VYR_KEY_BYTES "0")
if(NOT VYR_MANIFEST_KEY_FILE STREQUAL "")
  vyr_key_bytes(${VYR_MANIFEST_KEY_FILE} VYR_KEY_BYTES)
  set(VYR_HAS_MANIFEST_KEY true)
endif()
set(VYR_HAS_ROOT_KEY false)
set(VYR_ROOT_KEY_BYTES "0")
if(NOT VYR_ROOT_KEY_FILE STREQUAL "")
  vyr_key_bytes(${VYR_ROOT_KEY_FILE} VYR_ROOT_KEY_BYTES)
  set(VYR_HAS_ROOT_KEY true)
endif()

set(VYR_UPDATE_URL_ITEMS "")
foreach(url IN LISTS VYR_UPDATE_URL)
  if(NOT url MATCHES "/$")
    message(FATAL_ERROR "every VYR_UPDATE_URL address must end in /: ${url}")
  endif()
  if(url MATCHES "[\"\\\\]")
    message(FATAL_ERROR "VYR_UPDATE_URL addresses hold no quotes or backslashes: ${url}")
  endif()
  string(APPEND VYR_UPDATE_URL_ITEMS "\"${url}\", ")
endforeach()
if(VYR_UPDATE_URL_ITEMS STREQUAL "")
  set(VYR_UPDATE_URL_ITEMS "\"\"")
endif()
list(GET VYR_UPDATE_URL 0 VYR_FIRST_UPDATE_URL)
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_config.h.in ${VYR_GENERATED_DIR}/vyr/build_config.h @ONLY)

add_library(vyr_build_config INTERFACE)
target_include_directories(vyr_build_config INTERFACE ${VYR_GENERATED_DIR})

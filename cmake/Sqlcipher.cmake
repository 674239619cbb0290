# SQLCipher 4 from its pinned amalgamation (scripts/fetch-sqlcipher.sh puts it
# in .deps/sqlcipher). Always optimised: it is third-party code that the
# project's own build type should not slow down.
set(SQLCIPHER_DIR ${CMAKE_SOURCE_DIR}/.deps/sqlcipher)
if(NOT EXISTS ${SQLCIPHER_DIR}/sqlite3.c)
  message(FATAL_ERROR "SQLCipher amalgamation missing in ${SQLCIPHER_DIR}: run scripts/setup.sh")
endif()

add_library(sqlcipher STATIC ${SQLCIPHER_DIR}/sqlite3.c)
target_include_directories(sqlcipher SYSTEM PUBLIC ${SQLCIPHER_DIR})
target_compile_definitions(sqlcipher
  PUBLIC
    SQLITE_HAS_CODEC
  PRIVATE
    SQLCIPHER_CRYPTO_OPENSSL
    SQLITE_THREADSAFE=1
    SQLITE_TEMP_STORE=2
    SQLITE_EXTRA_INIT=sqlcipher_extra_init
    SQLITE_EXTRA_SHUTDOWN=sqlcipher_extra_shutdown
    SQLITE_DQS=0
    SQLITE_OMIT_LOAD_EXTENSION
    SQLCIPHER_OMIT_DEFAULT_LOGGING
    SQLITE_SECURE_DELETE
    HAVE_USLEEP=1
    HAVE_STDINT_H=1
)
target_compile_options(sqlcipher PRIVATE -w -O2)
set_target_properties(sqlcipher PROPERTIES C_STANDARD 99 POSITION_INDEPENDENT_CODE ON)
target_link_libraries(sqlcipher PUBLIC OpenSSL::Crypto Threads::Threads ${CMAKE_DL_LIBS} m)

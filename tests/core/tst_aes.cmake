# OpenSSL is only the oracle the cipher is compared against; the application
# does not link it.
find_package(OpenSSL REQUIRED)
target_link_libraries(${target} PRIVATE OpenSSL::Crypto)

# The demo's build settings document with the demo's own module verification key: the public
# half of the key pair the demo build signs its modules with. A value the source already holds
# stays. Run with -DSOURCE -DPUBLIC_KEY -DOUTPUT.
file(READ ${SOURCE} json)
file(STRINGS ${PUBLIC_KEY} key LIMIT_COUNT 1)
string(JSON current ERROR_VARIABLE missing GET "${json}" moduleVerificationKey)
if(missing OR current STREQUAL "")
  string(JSON json SET "${json}" moduleVerificationKey "\"${key}\"")
endif()
file(WRITE ${OUTPUT}.partial "${json}\n")
file(COPY_FILE ${OUTPUT}.partial ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.partial)

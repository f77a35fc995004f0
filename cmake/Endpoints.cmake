# Every server origin the application talks to, fixed at build time.
# The defaults point at the local development server on the loopback
# interface, so neither a default run nor the tests reach anything else.
# For real servers configure, for example:
#   cmake -S . -B build -DSONGVANE_ENDPOINT_API=https://api.example.org
set(SONGVANE_DEVSERVER_PORT 47800 CACHE STRING "Port of the local development server")
set(_dev "http://127.0.0.1:${SONGVANE_DEVSERVER_PORT}")

# name  path prefix on the development server
set(SONGVANE_ENDPOINT_NAMES
  API BACKEND SCRIPT LYRICS PRODUCT_SITE UPDATE DOWNLOAD ANALYTICS
  IP_INFO PUBLIC_IP MUSICBRAINZ SPOTIFY_API SPOTIFY_ACCOUNTS ACOUSTID
  COVER_ART DISCOGS YOUTUBE_MUSIC STATISTICS EXTERNAL SITES MEDIA_PROXY)
set(SONGVANE_ENDPOINT_PREFIXES
  api backend script lyrics site update download analytics
  ipinfo publicip musicbrainz spotify spotifyaccounts acoustid
  coverart discogs ytmusic statistics external sites mediaproxy)

# SITES: where the download library reads the pages of the sites it knows
# (video platforms, live-stream sites): the development server's sample site
# by default, so that no default run reaches a real site. A release build
# sets it empty (-DSONGVANE_ENDPOINT_SITES=) and reads the real sites.
# MEDIA_PROXY: the image and media proxy through which the preview player
# loads the pictures and videos of post results; it takes the media's own
# address as the rest of its path.
set(_entries "")
foreach(name prefix IN ZIP_LISTS SONGVANE_ENDPOINT_NAMES SONGVANE_ENDPOINT_PREFIXES)
  set(SONGVANE_ENDPOINT_${name} "${_dev}/${prefix}" CACHE STRING "Origin of the ${name} server")
  string(APPEND _entries "    { \"${prefix}\", \"${SONGVANE_ENDPOINT_${name}}\" },\n")
endforeach()
set(SONGVANE_ENDPOINT_ENTRIES "${_entries}")

# The host the network probe pings ("ping -c 1 <host>") to tell a failed
# lyrics search from a missing connection. A deployment value; the loopback
# default keeps the probe on this machine.
set(SONGVANE_PING_HOST "127.0.0.1" CACHE STRING "Host the network probe pings")

# The built-in client credentials of the catalogue web API's token service
# (client-credentials grant). Deployment values: the defaults are
# placeholders of the right form, not a registered client.
set(SONGVANE_SPOTIFY_CLIENT_ID "0123456789abcdef0123456789abcdef"
    CACHE STRING "Built-in client identifier for the catalogue token service (32 lower-case hex characters)")
set(SONGVANE_SPOTIFY_CLIENT_SECRET "fedcba9876543210fedcba9876543210"
    CACHE STRING "Built-in client secret for the catalogue token service (32 lower-case hex characters)")
foreach(credential SONGVANE_SPOTIFY_CLIENT_ID SONGVANE_SPOTIFY_CLIENT_SECRET)
  string(LENGTH "${${credential}}" _length)
  if(NOT _length EQUAL 32 OR NOT "${${credential}}" MATCHES "^[0-9a-f]+$")
    message(FATAL_ERROR "${credential} must be 32 lower-case hexadecimal characters")
  endif()
endforeach()

# The built-in personal access token of the release catalogue's search
# (sent with the search request only). A deployment value: the default is a
# placeholder of the right form, not a registered token.
set(SONGVANE_DISCOGS_TOKEN "PlaceholderTokenForTheReleaseCatalogueAb"
    CACHE STRING "Built-in access token for the release catalogue search (40 ASCII letters)")
string(LENGTH "${SONGVANE_DISCOGS_TOKEN}" _length)
if(NOT _length EQUAL 40 OR NOT "${SONGVANE_DISCOGS_TOKEN}" MATCHES "^[A-Za-z]+$")
  message(FATAL_ERROR "SONGVANE_DISCOGS_TOKEN must be 40 ASCII letters")
endif()

configure_file(${CMAKE_SOURCE_DIR}/cmake/EndpointDefaults.h.in
               ${CMAKE_BINARY_DIR}/generated/EndpointDefaults.h @ONLY)

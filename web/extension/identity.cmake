# Whether the extension's identity is the development one, and what is wrong
# with it, from the public key in use, the Firefox add-on ID and whether a
# release is asked for. Sets ${development} to ON or OFF and ${problem} to
# the message to stop with ("" when there is none).
function(kelwebatm_extension_identity public_key development_public_key firefox_id development_firefox_id release
         development problem)
  set(${problem} "" PARENT_SCOPE)
  # Firefox's two forms of an ID; it also names a file and goes into JSON.
  if(NOT firefox_id MATCHES "^([A-Za-z0-9._+-]+@[A-Za-z0-9.-]+|[{][0-9a-fA-F-]+[}])$")
    set(${problem} "KELWEBATM_FIREFOX_EXTENSION_ID: \"${firefox_id}\" is not a Firefox add-on ID (name@domain, or a GUID in braces)"
        PARENT_SCOPE)
    return()
  endif()
  set(parts "")
  if(public_key STREQUAL development_public_key)
    list(APPEND parts "the development signing key")
  endif()
  if(firefox_id STREQUAL development_firefox_id)
    list(APPEND parts "the development Firefox add-on ID")
  endif()
  if(NOT parts)
    set(${development} OFF PARENT_SCOPE)
    return()
  endif()
  set(${development} ON PARENT_SCOPE)
  list(JOIN parts " and " parts)
  if(release)
    set(${problem} "KELWEBATM_RELEASE: this build has ${parts}, which anyone can use; give the bank's own with -DKELWEBATM_EXTENSION_KEY=/path/to/key.pem and -DKELWEBATM_FIREFOX_EXTENSION_ID=id@bank (docs/install.md)"
        PARENT_SCOPE)
  endif()
endfunction()

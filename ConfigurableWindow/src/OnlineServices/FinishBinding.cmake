# Run after soapcpp2 on each generated source of a binding (cmake -DFILE=... -P).
# - The placeholders "@KYL_<KEY>@<rest>" of the interface headers (default endpoints and
#   SOAPAction bases) become calls that read the settings at run time.
# - An empty text is written as a start tag and its end tag, as 2.7 did, not as an
#   empty-element tag (2.8's string writers take a short cut for empty strings).
# - Text goes out through KylSoap::PutText, which also escapes a line feed as 2.7 did.
# - After the response, an element that no reader knows ends the reading with
#   SOAP_TAG_MISMATCH, as 2.7 did (2.8 would skip it).
# - The writers of the four derived classes always name their own type in xsi:type, also
#   when the caller passes an empty type (soapcpp2 2.8 would then leave it out).
file(READ "${FILE}" text)
set(original "${text}")
string(REGEX REPLACE "\"@KYL_([A-Z_]+)@([^\"]*)\"" "::KylSoap::GetDefaultText(\"\\1\", \"\\2\")" text "${text}")
foreach(derived ComputerVersion LastApplicationVersionRequestType ResourceRequest GetClientsRequest)
  string(REPLACE "type ? type : \"ns3:${derived}\"" "\"ns3:${derived}\"" text "${text}")
endforeach()
string(REGEX REPLACE "\tif \\(s->empty\\(\\)\\)\n\t\treturn \\(soap->mode & SOAP_C_NILSTRING\\) \\? soap_element_null\\(soap, tag, id, type\\) : soap_element_empty\\(soap, tag, id, type\\);\n" "" text "${text}")
string(REPLACE "soap_string_out(soap, s->c_str(), 0)" "::KylSoap::PutText(soap, s->c_str())" text "${text}")
string(REPLACE "if ((soap->error && soap->error != SOAP_TAG_MISMATCH) || soap_ignore_element(soap))"
               "if (soap->error || soap_ignore_element(soap))" text "${text}")
# A soapcpp2 whose output differs from what these rules expect must stop the build rather
# than give a binding that behaves otherwise.
foreach(left "soap_string_out(soap, s->c_str(), 0)" "soap->error != SOAP_TAG_MISMATCH) || soap_ignore_element"
             "type ? type : \"ns3:ComputerVersion\"" "SOAP_C_NILSTRING) ? soap_element_null(soap, tag, id, type)")
  string(FIND "${text}" "${left}" position)
  if(NOT position EQUAL -1)
    message(FATAL_ERROR "${FILE}: soapcpp2 output not as expected: ${left}")
  endif()
endforeach()
if(FILE MATCHES "C\\.cpp$" AND NOT text MATCHES "KylSoap::PutText")
  message(FATAL_ERROR "${FILE}: soapcpp2 output not as expected: no text writer")
endif()
if(text MATCHES "::KylSoap::")
  set(text "#include \"ConfigurableWindow/src/OnlineServices/SoapGeneratedSupport.h\"\n${text}")
endif()
if(NOT text STREQUAL original)
  file(WRITE "${FILE}" "${text}")
endif()

# Run after soapcpp2 on each generated source of a binding (cmake -DFILE=... -P).
# - The placeholders "@KYL_<KEY>@<rest>" of the interface headers (default endpoints and
#   SOAPAction bases) become calls that read the settings at run time.
# - An empty text is written as a start tag and its end tag, as 2.7 did, not as an
#   empty-element tag (2.8's string writers take a short cut for empty strings).
# - The writers of the four derived classes always name their own type in xsi:type, also
#   when the caller passes an empty type (soapcpp2 2.8 would then leave it out).
file(READ "${FILE}" text)
set(original "${text}")
string(REGEX REPLACE "\"@KYL_([A-Z_]+)@([^\"]*)\"" "::KylSoap::GetDefaultText(\"\\1\", \"\\2\")" text "${text}")
foreach(derived ComputerVersion LastApplicationVersionRequestType ResourceRequest GetClientsRequest)
  string(REPLACE "type ? type : \"ns3:${derived}\"" "\"ns3:${derived}\"" text "${text}")
endforeach()
string(REGEX REPLACE "\tif \\(s->empty\\(\\)\\)\n\t\treturn \\(soap->mode & SOAP_C_NILSTRING\\) \\? soap_element_null\\(soap, tag, id, type\\) : soap_element_empty\\(soap, tag, id, type\\);\n" "" text "${text}")
if(text MATCHES "::KylSoap::GetDefaultText")
  set(text "#include \"ConfigurableWindow/src/OnlineServices/SoapDefaults.h\"\n${text}")
endif()
if(NOT text STREQUAL original)
  file(WRITE "${FILE}" "${text}")
endif()

// The SOAP envelope glue (header and fault records) shared by the three bindings, read by
// soapcpp2 only. It is empty on purpose: the runtime's default header and fault are used.

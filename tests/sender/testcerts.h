#pragma once

// PEM texts for the TLS gateway of the sender's tests.
extern const char *const kTestCa;
extern const char *const kGatewayCertificate;
extern const char *const kGatewayKey;

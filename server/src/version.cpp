namespace vserver {
const char *serverName() { return "vantrel-server"; }
} // namespace vserver

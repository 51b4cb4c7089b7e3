# Call media: GStreamer 1.22 with webrtcbin. Found once here so the client's media
# component and the dev server's forwarding server link the same modules; nothing
# that starts with the client links it (the media component is opened on first use).
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZEL_GST REQUIRED IMPORTED_TARGET
    gstreamer-1.0>=1.22
    gstreamer-base-1.0
    gstreamer-app-1.0
    gstreamer-audio-1.0
    gstreamer-video-1.0
    gstreamer-rtp-1.0
    gstreamer-sdp-1.0
    gstreamer-webrtc-1.0)
# Link PkgConfig::ZEL_GST to use it.

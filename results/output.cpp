namespace halvora::results {}

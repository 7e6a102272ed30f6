orvanta_test(gdi_text_tests text_test.cpp)

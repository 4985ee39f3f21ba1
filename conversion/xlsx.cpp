// xlsx reader: to come

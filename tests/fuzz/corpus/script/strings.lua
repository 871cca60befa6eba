function init() setID('$s') addInputLeft('a', 0, 0) addOutputRight('q', 0, 0) end
t = {} function update(a) local s = string.format('%d-%s', #t, tostring(a))
table.insert(t, s:upper()) if #t > 4 then table.remove(t, 1) end
return s:find('%-(%a+)') ~= nil, string.gsub(s, '%d', 'x') end
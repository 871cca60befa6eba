function init() setID('$seedgate') setMenuName('gate') setSize(2, 3)
  addInputLeft('a', 0, 0) addInputLeft('b', 1, 0) addOutputRight('q', 0, 0) end
n = 0 function update(a, b) n = n + 1 setData(n) return a ~= b end
function close() end function onClick() end function whileClick() end function noClick() end

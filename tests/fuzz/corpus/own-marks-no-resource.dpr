program Sales;
uses Windows, SysUtils, Forms, Unit1;

{ note }
{*} the user's own
begin
  Application.Run;
end.
